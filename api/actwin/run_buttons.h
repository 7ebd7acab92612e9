#pragma once
// What the action, query and doit windows show in their button column, and how an
// action's or a query's running state sets it. Kept apart from the windows so the
// rules are checked without a display: a window hands a face (its toolbar and frame)
// to applyRunning, the tests hand a recorder.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

// Toolbar command ids of the three windows.
enum : int {
    RUN_BUTTON_START = 1,  // "Start" or "Get"; the doit window's own button
    RUN_BUTTON_STOP = 2,   // "Stop"; the doit window's "Cancel"
    RUN_BUTTON_CLOSE = 3,
    RUN_BUTTON_SEPARATOR = 4,
};

struct RunButton {
    int id;
    string text;     // empty for a separator
    bool separator;  // an empty spacer, hidden
};

// The buttons, in the order they are added.
RUVELO_EXPORT std::vector<RunButton> actionButtons(bool framed, bool closeWhenDone);
// A query without parameters has no buttons at all.
RUVELO_EXPORT std::vector<RunButton> queryButtons(bool hasParameters, bool oneShot, bool closeWhenDone);
RUVELO_EXPORT std::vector<RunButton> doitButtons(const string& buttonText);

// What the window changes when its action or query starts or stops running.
class RUVELO_EXPORT IRunFace : public virtual IBase {
public:
    ~IRunFace() override;
    virtual void setButtonEnabled(int id, bool enabled) = 0;
    virtual void setDefaultButton(int id) = 0;
    virtual void setTitle(const string& title) = 0;
    virtual void closeWindow() = 0;
};

// Start only while stopped, Stop only while running; the title carries " (Running)";
// a run's end closes a close-when-done window, otherwise Start becomes the default.
RUVELO_EXPORT void applyRunning(IRunFace* face, bool running, const string& name, bool closeWhenDone);
RUVELO_EXPORT string runningTitle(const string& name, bool running);

// A query's form has parameters when its argument packs into three or more fields.
RUVELO_EXPORT bool queryHasParameters(const nv::message& packedArgument);
