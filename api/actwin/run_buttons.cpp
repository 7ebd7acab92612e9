/*
 * Builds the button lists and applies a running state to a window, keeping no state of its own.
 * The lists are plain data in display order, for addRunButtons to turn into toolbar buttons.
 * applyRunning reaches the window only through IRunFace and makes closing its last call, since
 * that can end the window.
 */
#include "api/actwin/run_buttons.h"

namespace {

RunButton button(int id, const char* text)
{
    return RunButton{id, string(text), false};
}

RunButton separator()
{
    return RunButton{RUN_BUTTON_SEPARATOR, string(), true};
}

}  // namespace

IRunFace::~IRunFace()
{}

std::vector<RunButton> actionButtons(bool framed, bool closeWhenDone)
{
    std::vector<RunButton> out;
    out.push_back(button(RUN_BUTTON_START, "Start"));
    out.push_back(button(RUN_BUTTON_STOP, "Stop"));
    if (framed && !closeWhenDone)
        out.push_back(button(RUN_BUTTON_CLOSE, "Close"));
    out.push_back(separator());
    return out;
}

std::vector<RunButton> queryButtons(bool hasParameters, bool oneShot, bool closeWhenDone)
{
    std::vector<RunButton> out;
    // An empty list, without even the separator.
    if (!hasParameters)
        return out;
    out.push_back(button(RUN_BUTTON_START, oneShot ? "Get" : "Start"));
    if (!oneShot)
        out.push_back(button(RUN_BUTTON_STOP, "Stop"));
    if (!closeWhenDone)
        out.push_back(button(RUN_BUTTON_CLOSE, "Close"));
    out.push_back(separator());
    return out;
}

std::vector<RunButton> doitButtons(const string& buttonText)
{
    std::vector<RunButton> out;
    out.push_back(RunButton{RUN_BUTTON_START, buttonText, false});
    out.push_back(button(RUN_BUTTON_STOP, "Cancel"));
    return out;
}

string runningTitle(const string& name, bool running)
{
    string title(name);
    // The name "Ping" gives "Ping (Running)" during a run and "Ping" after it.
    if (running)
        title += " (Running)";
    return title;
}

void applyRunning(IRunFace* face, bool running, const string& name, bool closeWhenDone)
{
    Reference<IRunFace> keep(face);  // closing may release the window
    face->setButtonEnabled(RUN_BUTTON_START, !running);
    face->setButtonEnabled(RUN_BUTTON_STOP, running);
    face->setTitle(runningTitle(name, running));
    // While running, Stop becomes the default and closeWhenDone is not looked at; it counts only
    // when the run ends.
    if (running) {
        face->setDefaultButton(RUN_BUTTON_STOP);
        return;
    }
    if (closeWhenDone)
        face->closeWindow();
    else
        face->setDefaultButton(RUN_BUTTON_START);
}

bool queryHasParameters(const nv::message& packedArgument)
{
    // Two fields give false, three give true.
    return packedArgument.count() >= 3;
}
