/*
 * Passes the form-host calls straight to the inner form pane and keeps a status bar at the frame's
 * bottom. addStatusField makes the bar on first use, takes the next key from fieldCounter and adds
 * a widgetless StatusFieldView to the form, so the form's loads and updates rewrite the bar's
 * text. The forwarding methods use pane unchecked: a derived window has to set it before a form
 * call, and set frame before it adds status fields.
 */
#include "api/actwin/pane_window.h"

#include "foundation/assert.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/text.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view.h"

namespace {

// Joins the form only to be told when to write its text: it gives no label or widget, never counts
// as modified and commits nothing. data is a plain pointer, so the value has to outlive the view.
class StatusFieldView : public IView {
public:
    StatusFieldView(IStatusBar* bar, int32_t key, void* value, IConvertor* convertor, bool hideWhenUnset)
        : bar(bar), key(key), data(value), convertor(convertor), hideWhenUnset(hideWhenUnset)
    {}
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override { show(); }
    bool update() override
    {
        show();
        return false;
    }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    void* value() override { return data; }

private:
    // Does nothing without a bar, convertor or value. With hideWhenUnset an unset value writes an
    // empty text, which clears what an earlier value left in the field; otherwise the convertor
    // formats even an unset value.
    void show()
    {
        if (!bar || !convertor || !data)
            return;
        if (hideWhenUnset && !convertor->isSet(data))
            bar->setText(key, string());
        else
            bar->setText(key, convertor->format(data));
    }
    Reference<IStatusBar> bar;
    int32_t key;
    void* data;
    Reference<IConvertor> convertor;
    bool hideWhenUnset;
};

}  // namespace

IView* statusFieldView(IStatusBar* bar, int32_t key, void* value, IConvertor* convertor, bool hideWhenUnset)
{
    return new StatusFieldView(bar, key, value, convertor, hideWhenUnset);
}

void addRunButtons(IToolbar* toolbar, const std::vector<RunButton>& buttons, EventListener* listener)
{
    for (const RunButton& b : buttons) {
        // A separator is hidden through its own id, so it has to be added before setButtonVisible
        // can reach it.
        if (b.separator) {
            toolbar->addSeparator(b.id);
            toolbar->setButtonVisible(b.id, false);
            continue;
        }
        toolbar->addButton(b.id, b.text, listener);
    }
}

PaneWindow::PaneWindow() : fieldCounter(0)
{}

PaneWindow::~PaneWindow()
{}

void PaneWindow::close()
{
    // Destroying the frame can release this window and with it the frame member, so f keeps the
    // frame alive until destroy() returns. A second close finds the frame destroyed and does
    // nothing.
    if (frame && !frame->isDestroyed()) {
        Reference<ISurroundedPane> f(frame);
        f->destroy();
    }
}

void PaneWindow::makeStatusBar()
{
    // A bar that a derived window has already placed is kept, and without a frame there is nowhere
    // to put one.
    if (statusBar || !frame)
        return;
    statusBar = createStatusBar();
    statusBar->addField(0);
    frame->setBottom(statusBar);
    frame->relayout();
}

void PaneWindow::setStatus(int key, const string& text)
{
    if (statusBar)
        statusBar->setText(key, text);
}

// ---- forwarded to the form ---------------------------------------------------------

void PaneWindow::setMargins(const Insets& margins)
{
    pane->setMargins(margins);
}
void PaneWindow::addView(const string& name, IView* view, const string& text)
{
    pane->addView(name, view, text);
}
void PaneWindow::registerView(const string& name, IView* view)
{
    pane->registerView(name, view);
}
void PaneWindow::addWindow(IWindow* window)
{
    pane->addWindow(window);
}
void PaneWindow::addPersistentChild(IPersistent* child)
{
    pane->addPersistentChild(child);
}
void PaneWindow::setToolbar(IWindow* t)
{
    pane->setToolbar(t);
}
IView* PaneWindow::findView(IObject* object, const string& name)
{
    return pane->findView(object, name);
}
IObject* PaneWindow::setObject(IObject* object)
{
    return pane->setObject(object);
}
bool PaneWindow::isEdited()
{
    return pane->isEdited();
}
void PaneWindow::loadAll()
{
    pane->loadAll();
}
void PaneWindow::updateAll()
{
    pane->updateAll();
}
bool PaneWindow::validateAndCommit(bool showErrors)
{
    return pane->validateAndCommit(showErrors);
}
bool PaneWindow::setPendingListener(EventListener* listener)
{
    return pane->setPendingListener(listener);
}
void PaneWindow::resetAll()
{
    pane->resetAll();
}
void PaneWindow::addTab(const string& name, IWindow* window)
{
    pane->addTab(name, window);
}
void PaneWindow::addSection(const string& title, unsigned tabFlags)
{
    pane->addSection(title, tabFlags);
}
void PaneWindow::continueSection(const string& name)
{
    pane->continueSection(name);
}
void PaneWindow::selectTab(int index)
{
    pane->selectTab(index);
}
void PaneWindow::nextGridCell()
{
    pane->nextGridCell();
}
void PaneWindow::setDelegate(IFormHost* delegate)
{
    pane->setDelegate(delegate);
}

// ---- the object window's operations --------------------------------------------------

void PaneWindow::setTitleView(const string&, IView* view, const string&)
{
    Reference<IView> drop(view);  // these windows keep their object's name as title
}

void PaneWindow::addStatusText(void* value)
{
    addStatusField(value, textConvertor(0, 0xFFFFFFFF, false), false, 0);
}

void PaneWindow::addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width)
{
    // Holds the convertor for the whole call, so a fresh one, as addStatusText passes, is let go
    // at the end if no view took it.
    Reference<IConvertor> keep(convertor);
    makeStatusBar();
    int32_t key = fieldCounter++;
    // Field 0 came with makeStatusBar. With fieldCounter at 0 the first call gets key 0 and adds
    // nothing; the second gets key 1 and adds field 1.
    if (key != 0)
        statusBar->addField(key);
    if (width)
        statusBar->setWeight(key, width);
    pane->addView(string(), statusFieldView(statusBar, key, value, convertor, hideWhenUnset), string());
}

void PaneWindow::addBottomWindow(IWindow* window)
{
    Reference<IWindow> drop(window);
}

void PaneWindow::setButtonText(int id, const string& text)
{
    if (toolbar)
        toolbar->setButtonText(id, text);
}
