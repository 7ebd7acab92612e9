// The setup wizard's window: the page deck with the buttons under it, the page title
// in the status bar.
#include "api/actwin/setup_window.h"

#include "foundation/assert.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view.h"
#include "vuz/persist/persistent.h"

SetupWindow::SetupWindow(SetupManager* m) : manager(m), shown(-1), closed(false)
{
    retain();  // until the frame's window goes
    steps = new WizardSteps(manager, this);
    IObject* object = manager->getObject();
    int em = emToPixels(0.4f);
    frame = createMDIPane(objectName(), object ? object->getIcon() : nullptr, em, 0);
    frame->setAutoExpand(true);
    frame->setInsets(Insets(0, 0, 0, 0));
    destroyListener = createListener(this, &SetupWindow::onDestroyed);
    // The frame's end reaches onDestroyed through this listener, which gives back the reference
    // taken by retain().
    frame->addDestroyListener(destroyListener);

    ISurroundedPane* body = createSurroundedPane(0, 0);
    frame->setCenter(body);
    deck = createOneTabPane();
    body->setCenter(deck);
    toolbar = createToolbar(false);
    toolbar->setInsets(Insets(em, 0, em - 1, em));
    buttonListener = createListener(this, &SetupWindow::onButton);
    toolbar->addButton(WIZARD_BUTTON_BACK, string("Back"), buttonListener);
    toolbar->addButton(WIZARD_BUTTON_NEXT, string("Next"), buttonListener);
    toolbar->addSeparator(WIZARD_BUTTON_SEPARATOR);
    toolbar->addButton(WIZARD_BUTTON_CANCEL, string("Cancel"), buttonListener);
    toolbar->setDefaultButton(WIZARD_BUTTON_NEXT);
    body->setBottom(toolbar);

    statusBar = createStatusBar();
    statusBar->addField(0);
    frame->setBottom(statusBar);
    // Comes last, since steps reports through setPageTitle and setButtons, which do nothing until
    // the status bar and toolbar exist. No section has been added yet, so showPage would return
    // false at this point.
    steps->showCurrent();
}

SetupWindow::~SetupWindow()
{}

string SetupWindow::objectName()
{
    IObject* o = manager->getObject();
    return o ? o->getName() : string();
}

void* SetupWindow::cast(unsigned id)
{
    if (id == CAST_OBJECT_WINDOW)
        return static_cast<IViewHost*>(this);
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    return frame ? frame->cast(id) : nullptr;
}

// ---- pages -----------------------------------------------------------------------

void SetupWindow::addSection(const string& title, unsigned)
{
    // Each section gets its own form over the same setup object. Its tab index equals its index in
    // pages, and shown relies on the two staying in step.
    ObjectPane* page = createObjectPane(manager->getObject(), OBJECT_PANE_STACK, true);
    pages.push_back(Reference<ObjectPane>(page));
    deck->addTab(title, page->getWindow(), 0);
    int index = static_cast<int>(pages.size()) - 1;
    // The page the wizard stands on shows as soon as it exists.
    if (shown < 0 && index == static_cast<int>(manager->getPageNumber()) - 1) {
        // The manager counts pages from 1: at page number 2 the first section, index 0, is passed
        // over and the second, index 1, is shown. Once shown is 0 or more, later sections leave
        // the choice alone.
        shown = index;
        deck->selectTab(index);
    }
}

bool SetupWindow::showPage(int index)
{
    // False tells the steps that there is no such page, as when its section has not been added.
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return false;
    if (index != shown) {
        shown = index;
        deck->selectTab(index);
    }
    // Refreshed even when the page was already in front, because the setup object may have changed
    // since.
    pages[index]->updateAll();
    return true;
}

void SetupWindow::setPageTitle(const string& title)
{
    if (statusBar)
        statusBar->setText(0, title);
}

void SetupWindow::setButtons(bool backEnabled, bool nextEnabled)
{
    if (!toolbar)
        return;
    toolbar->setButtonEnabled(WIZARD_BUTTON_BACK, backEnabled);
    toolbar->setButtonEnabled(WIZARD_BUTTON_NEXT, nextEnabled);
}

void SetupWindow::finish(const string& text)
{
    // close() can lead to onDestroyed and its release(); self keeps the window alive for the rest.
    // The title is read first, and the box comes up after the window has gone.
    Reference<SetupWindow> self(this);
    string title = objectName();
    close();
    showMessageBox(title, text, nullptr);
}

void SetupWindow::tell(const string& text)
{
    showMessageBox(objectName(), text, nullptr);
}

// ---- buttons ---------------------------------------------------------------------

void SetupWindow::onButton(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || closed)
        return;
    Reference<SetupWindow> self(this);
    switch (static_cast<int>(t->getId())) {
    case WIZARD_BUTTON_BACK:
        back();
        break;
    case WIZARD_BUTTON_NEXT:
        next();
        break;
    case WIZARD_BUTTON_CANCEL:
        close();
        break;
    default:
        break;
    }
}

void SetupWindow::next()
{
    if (closed || !steps->buttonsEnabled())
        return;
    Reference<SetupWindow> self(this);
    // shown is -1 until a page is up; page is then null, nothing is committed and edited stays
    // false, but the steps still get the call.
    ObjectPane* page = shown >= 0 && shown < static_cast<int>(pages.size()) ? pages[shown].get() : nullptr;
    // Asked before validateAndCommit, because a commit could clear the edited state that the steps
    // are given.
    bool edited = page && page->isEdited();
    // A page that fails stays in front with its errors shown, and the steps are not told.
    if (page && !page->validateAndCommit(true))
        return;
    steps->next(edited);
}

void SetupWindow::back()
{
    if (closed)
        return;
    Reference<SetupWindow> self(this);
    // The page is neither checked nor committed on the way back.
    steps->back();
}

void SetupWindow::close()
{
    if (frame && !frame->isDestroyed()) {
        // Holds the frame through destroy(), during which the window and its frame member may go.
        Reference<IMDIPane> f(frame);
        f->destroy();
    }
}

void SetupWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    // Set first, so that button presses and a second destroy event return early and release() runs
    // just once.
    closed = true;
    Reference<SetupWindow> self(this);
    // steps was given this window as its face, so it is detached while self still holds the
    // window.
    steps->detach();
    release();
}

// ---- view-host operations ----------------------------------------------------------

// Not supported on a wizard: logged as a descriptor fault, nothing changes.
void SetupWindow::setMargins(const Insets&)
{
    assertLogged(__FILE__, __LINE__);
}
IObject* SetupWindow::setObject(IObject*)
{
    assertLogged(__FILE__, __LINE__);
    return manager->getObject();
}
void SetupWindow::addTab(const string&, IWindow* window)
{
    // Takes the window over and lets it go, as no tab will own it.
    Reference<IWindow> drop(window);
    assertLogged(__FILE__, __LINE__);
}
void SetupWindow::continueSection(const string&)
{
    assertLogged(__FILE__, __LINE__);
}
void SetupWindow::nextGridCell()
{
    assertLogged(__FILE__, __LINE__);
}

// Every page.
bool SetupWindow::isEdited()
{
    for (Reference<ObjectPane>& p : pages)
        if (p->isEdited())
            return true;
    return false;
}
void SetupWindow::loadAll()
{
    // Works on a copy: if loading a page added a section, the growing pages would break the loop.
    // The copy also keeps each page alive meanwhile.
    std::vector<Reference<ObjectPane>> all(pages);
    for (Reference<ObjectPane>& p : all)
        p->loadAll();
}
void SetupWindow::updateAll()
{
    std::vector<Reference<ObjectPane>> all(pages);
    for (Reference<ObjectPane>& p : all)
        p->updateAll();
}
bool SetupWindow::validateAndCommit(bool showErrors)
{
    // Stops at the first page that fails. With three pages and the second failing, the first is
    // already committed and the third is not looked at.
    std::vector<Reference<ObjectPane>> all(pages);
    for (Reference<ObjectPane>& p : all)
        if (!p->validateAndCommit(showErrors))
            return false;
    return true;
}
bool SetupWindow::setPendingListener(EventListener* listener)
{
    Reference<EventListener> drop(listener);
    // False means that no look-up is waited for; the listener is let go and will not be called.
    return false;
}
void SetupWindow::resetAll()
{}
void SetupWindow::selectTab(int index)
{
    // Only switches the deck: unlike showPage it does not refresh the page, and the steps are not
    // told.
    if (index >= 0 && index < static_cast<int>(pages.size()) && index != shown) {
        shown = index;
        deck->selectTab(index);
    }
}

// The last page (nothing before the first section).
void SetupWindow::addView(const string& name, IView* view, const string& text)
{
    // Before the first section no page takes the view, and keep then frees it if nothing else
    // holds it.
    Reference<IView> keep(view);
    if (ObjectPane* p = lastPage())
        p->addView(name, view, text);
}
void SetupWindow::registerView(const string& name, IView* view)
{
    Reference<IView> keep(view);
    if (ObjectPane* p = lastPage())
        p->addView(name, view, string());
}
void SetupWindow::addWindow(IWindow* window)
{
    if (ObjectPane* p = lastPage())
        p->addWindow(window);
}
void SetupWindow::addPersistentChild(IPersistent* child)
{
    Reference<IPersistent> keep(child);
    if (ObjectPane* p = lastPage())
        p->addPersistentChild(child);
}
void SetupWindow::setToolbar(IWindow* t)
{
    if (ObjectPane* p = lastPage())
        p->setToolbar(t);
}
IView* SetupWindow::findView(IObject* object, const string& name)
{
    // Searches the last page alone, so views on earlier pages are not found.
    ObjectPane* p = lastPage();
    return p ? p->findView(object, name) : nullptr;
}
void SetupWindow::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    Reference<IView> keep(view);
    if (ObjectPane* p = lastPage())
        p->addConditionalView(view, condition, text);
}
ViewCondition* SetupWindow::createCondition(bool hide)
{
    // Null before the first section; callers have to allow for it.
    ObjectPane* p = lastPage();
    return p ? p->createCondition(hide) : nullptr;
}
IObject* SetupWindow::attachHolder(IObject* object, const uint32_t* path, uint32_t command)
{
    ObjectPane* p = lastPage();
    return p ? p->attachHolder(object, path, command) : nullptr;
}
VariantPane* SetupWindow::addVariant(IView* selector)
{
    Reference<IView> keep(selector);
    ObjectPane* p = lastPage();
    return p ? p->addVariant(selector) : nullptr;
}
VariantPane* SetupWindow::addMemberVariant(IObject* object, const member& field)
{
    ObjectPane* p = lastPage();
    return p ? p->addMemberVariant(object, field) : nullptr;
}
VariantPane* SetupWindow::addVariantTab(const string&, IView* selector)
{
    Reference<IView> drop(selector);
    assertLogged(__FILE__, __LINE__);
    return nullptr;
}
VariantPane* SetupWindow::addMemberVariantTab(const string&, IObject*, const member&)
{
    assertLogged(__FILE__, __LINE__);
    return nullptr;
}
ObjectGrid* SetupWindow::addObjectGrid(const string& name, unsigned columns)
{
    ObjectPane* p = lastPage();
    return p ? p->addObjectGrid(name, columns) : nullptr;
}
CollapsibleGroup* SetupWindow::addCollapsibleGroup(const string& title, bool* expanded)
{
    ObjectPane* p = lastPage();
    return p ? p->addCollapsibleGroup(title, expanded) : nullptr;
}
void SetupWindow::setDelegate(IViewHost* delegate)
{
    // Reaches just the page that is last now; pages added later do not get this delegate.
    if (ObjectPane* p = lastPage())
        p->setDelegate(delegate);
}

SetupWindow* createSetupWindow(SetupManager* manager)
{
    // The caller need not keep the pointer for the window to live, as the constructor's retain()
    // holds it.
    return manager ? new SetupWindow(manager) : nullptr;
}

SetupWindow* createSetupWindow(IObject* object)
{
    IObjectOwner* owner = object ? object->getOwner() : nullptr;
    SetupManager* m = owner ? castTo<SetupManager>(owner, CAST_SETUP_MANAGER) : nullptr;
    return m ? createSetupWindow(m) : nullptr;
}
