/*
 * Gives the run windows their status bar, button texts and closing. A status field first makes
 * sure of the bar, then takes a key from fieldCounter, which also decides whether the bar needs a
 * new field. Calls that come before the frame, pane or toolbar they need are skipped, except
 * addRunButtons, which must be given a toolbar.
 */
#include "api/actwin/run_window.h"

#include "vuz/convertor/convertor.h"
#include "vuz/convertor/text.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/toolbar/toolbar.h"

void addRunButtons(IToolbar* toolbar, const std::vector<RunButton>& buttons, EventListener* listener)
{
    for (const RunButton& b : buttons) {
        if (b.separator) {
            toolbar->addSeparator(b.id);
            toolbar->setButtonVisible(b.id, false);
            continue;
        }
        toolbar->addButton(b.id, b.text, listener);
    }
}

// The pane is made by each window once its frame exists.
RunWindow::RunWindow() : PaneWindow(nullptr), fieldCounter(0)
{}

RunWindow::~RunWindow()
{}

void RunWindow::close()
{
    if (frame && !frame->isDestroyed()) {
        // f keeps the frame alive if destroying it releases this window.
        Reference<ISurroundedPane> f(frame);
        f->destroy();
    }
}

void RunWindow::makeStatusBar()
{
    if (statusBar || !frame)
        return;
    statusBar = createStatusBar();
    statusBar->addField(0);
    frame->setBottom(statusBar);
    frame->relayout();
}

void RunWindow::setStatus(int key, const string& text)
{
    if (statusBar)
        statusBar->setText(key, text);
}

void RunWindow::addStatusText(string* value)
{
    addStatusField(value, textConvertor(0, 0xFFFFFFFF, false), false, 0);
}

void RunWindow::addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width)
{
    Reference<IConvertor> keep(convertor);
    makeStatusBar();
    // Leaves before fieldCounter moves, so a skipped call uses up no key.
    if (!statusBar || !pane)
        return;
    int32_t key = fieldCounter++;
    // makeStatusBar has added field 0 already; with fieldCounter at 1 the next call adds field 1.
    if (key != 0)
        statusBar->addField(key);
    addStatusView(statusBar, key, value, convertor, hideWhenUnset, width);
}

void RunWindow::setButtonText(int id, const string& text)
{
    if (toolbar)
        toolbar->setButtonText(id, text);
}
