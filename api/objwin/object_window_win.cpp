// The object window on Windows: the frame, the command buttons and the status bar
// around an object pane, and the commits that go to the object's owner.
#include "api/objwin/object_window.h"

#include "api/comment/comment.h"
#include "vuz/convertor/text.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/flag.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/persist/persistent.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/winmgr/window_manager.h"
#include "api/objwin/status_field_view.h"

// ---- PaneWindow: every form operation goes to the inner pane ----------------------------

PaneWindow::PaneWindow(ObjectPane* pane) : pane(pane)
{}
PaneWindow::~PaneWindow()
{}

// Like the other forwarding methods, it uses `pane` without a null test. A window that passed null
// to the constructor has to set it before the first call.
void PaneWindow::setMargins(const Insets& margins)
{
    pane->setMargins(margins);
}
void PaneWindow::addView(const string& name, IView* view, const string& text)
{
    pane->addView(name, view, text);
}
void PaneWindow::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    pane->addConditionalView(view, condition, text);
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
void PaneWindow::setToolbar(IWindow* toolbar)
{
    pane->setToolbar(toolbar);
}
IView* PaneWindow::findView(IObject* object, const string& name)
{
    return pane->findView(object, name);
}
ViewCondition* PaneWindow::createCondition(bool hide)
{
    return pane->createCondition(hide);
}
IObject* PaneWindow::setObject(IObject* object)
{
    return pane->setObject(object);
}
IObject* PaneWindow::attachHolder(IObject* object, const uint32_t* path, uint32_t command)
{
    return pane->attachHolder(object, path, command);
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
VariantPane* PaneWindow::addVariant(IView* selector)
{
    return pane->addVariant(selector);
}
VariantPane* PaneWindow::addMemberVariant(IObject* object, const member& field)
{
    return pane->addMemberVariant(object, field);
}
VariantPane* PaneWindow::addVariantTab(const string& name, IView* selector)
{
    return pane->addVariantTab(name, selector);
}
VariantPane* PaneWindow::addMemberVariantTab(const string& name, IObject* object, const member& field)
{
    return pane->addMemberVariantTab(name, object, field);
}
ObjectGrid* PaneWindow::addObjectGrid(const string& name, unsigned columns)
{
    return pane->addObjectGrid(name, columns);
}
CollapsibleGroup* PaneWindow::addCollapsibleGroup(const string& title, bool* expanded)
{
    return pane->addCollapsibleGroup(title, expanded);
}
void PaneWindow::setDelegate(IViewHost* delegate)
{
    pane->setDelegate(delegate);
}

// The caller hands over the view. Taking a reference and letting it go frees a view that nobody
// else holds, so forms can be filled the same way on a window that has no place for a title. The
// status field's convertor and the bottom window below are treated alike.
void PaneWindow::setTitleView(const string&, IView* view, const string&)
{
    Reference<IView> drop(view);
}
void PaneWindow::addStatusText(string*)
{}
void PaneWindow::addStatusField(void*, IConvertor* convertor, bool, int)
{
    Reference<IConvertor> drop(convertor);
}
void PaneWindow::addBottomWindow(IWindow* window)
{
    Reference<IWindow> drop(window);
}
void PaneWindow::setButtonText(int, const string&)
{}

// ---- ObjectWindow ----------------------------------------------------------------------

namespace {

// An event of another type counts as No, the same as a value of 0.
bool answeredYes(IEvent* e)
{
    BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
    return b && b->getValue() != 0;
}

// An event that is no EditResult counts as a failure, so a window does not close on an answer it
// can't read.
bool succeeded(IEvent* e)
{
    EditResult* r = dynamic_cast<EditResult*>(e);
    return r && !r->isFailed();
}

const char kCommitTitle[] = "Request for commit";

}  // namespace

// Builds the frame around the pane: form in the centre, buttons at the right, status bar at the
// bottom. An embedded window gets a plain frame without a caption; otherwise it is an MDI pane,
// which setTitleView relies on when it converts `frame`.
ObjectWindow::ObjectWindow(IObject* object, int layout, bool readOnly, bool embedded)
    : PaneWindow(createObjectPane(object, layout, true)), object(object), readOnlyFlag(readOnly),
      embedded(embedded), customTitle(false), closed(false), removed(false), pendingState(false),
      refused(false), fieldCount(0), flagCount(0)
{
    // Paired with the release at the end of onDestroyed.
    retain();  // until the frame's window goes
    int em = emToPixels(0.4f);
    if (embedded) {
        frame = createSurroundedPane(0, 0);
    } else {
        IMDIPane* mdi =
            createMDIPane(object ? object->getName() : string(), object ? object->getIcon() : nullptr, em, 2);
        mdi->setAutoExpand(true);
        frame = mdi;
    }
    frame->setInsets(Insets(0, 0, 0, 1));
    destroyListener = createListener(this, &ObjectWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);
    // Kept in a member so that onDestroyed removes the listener from the owner it was added to.
    // submit asks the object for its owner afresh.
    owner = object ? object->getOwner() : nullptr;
    objectListener = createListener(this, &ObjectWindow::onObjectEvent);
    if (owner)
        owner->addObjectListener(object, objectListener);

    frame->setCenter(pane->getWindow());
    // onDestroyed unregisters with the same pair of frame and pane.
    registerPersistent(static_cast<IWindow*>(frame.get()), pane);

    // The command buttons, in their fixed order.
    toolbar = createToolbar(true);
    frame->setRight(toolbar);
    // The plan decides which optional buttons exist, from the object and the read-only flag. OK is
    // added in all cases.
    ObjectWindowButtons plan = planObjectWindowButtons(object, readOnly);
    // One listener serves all the buttons; onToolbar tells them apart by id.
    Reference<EventListener> clicks(createListener(this, &ObjectWindow::onToolbar));
    auto button = [&](int id, const char* text) {
        toolbar->addButton(id, string(text), nullptr, string(text));
        toolbar->setListener(id, clicks);
    };
    button(OBJWIN_OK, "OK");
    if (plan.cancelApply) {
        button(OBJWIN_CANCEL, "Cancel");
        button(OBJWIN_APPLY, "Apply");
    }
    toolbar->addSeparator(OBJWIN_SEPARATOR);
    if (plan.enableDisable) {
        button(OBJWIN_ENABLE, "Enable");
        button(OBJWIN_DISABLE, "Disable");
    }
    if (plan.comment)
        button(OBJWIN_COMMENT, "Comment");
    if (plan.copy)
        button(OBJWIN_COPY, "Copy");
    if (plan.remove)
        button(OBJWIN_REMOVE, "Remove");
    if (plan.endSeparator) {
        toolbar->addSeparator(OBJWIN_SEPARATOR_END);
        toolbar->setButtonVisible(OBJWIN_SEPARATOR_END, false);
    }
    toolbar->setDefaultButton(OBJWIN_OK);
    toolbar->setInsets(Insets(em, em, em, em - 1));

    // The status bar: one field per flag of the object, then the form's own fields.
    IGridPane* grid = createGridPane(0, 0, false);
    // Kept so that addBottomWindow can add more windows to the grid that holds the status bar.
    bottom = grid;
    statusBar = createStatusBar();
    grid->add(statusBar);
    frame->setBottom(grid);
    vector<IFlag*> flags;
    if (object)
        object->getFlags(flags);
    for (unsigned i = 0; i < flags.size(); i++) {
        // The flags come with a reference for the caller, which this one lets go at the end of
        // each turn.
        Reference<IFlag> release(flags[i]);
        statusBar->addField(fieldCount++);
    }
    // Keys below flagCount belong to the object's flags, the rest to the form. With three flags,
    // keys 0 to 2 are theirs and the first addStatusField gets key 3.
    flagCount = fieldCount;
    refresh();
}

ObjectWindow::~ObjectWindow()
{}

// Tabs are asked of the inner pane, since they are part of the form; ids not handled here go to
// the frame.
void* ObjectWindow::cast(unsigned id)
{
    // As the action windows answer: the engine reads 1006 as a PaneWindow and 1007 as
    // an IViewHost, whichever window it asks.
    if (id == CAST_ACTION_WINDOW)
        return static_cast<PaneWindow*>(this);
    if (id == CAST_OBJECT_WINDOW)
        return static_cast<IViewHost*>(this);
    if (id == CAST_TABBED_PANE)
        return pane->cast(id);
    if (id == CAST_TOOLBAR)
        return toolbar.get();  // as IToolbar, as the toolbar answers itself
    return frame ? frame->cast(id) : nullptr;
}

IWindow* ObjectWindow::getFrame()
{
    return frame;
}

// Either the window was opened read-only or the object itself is.
bool ObjectWindow::isReadOnly()
{
    return readOnlyFlag || isReadOnlyObject(object);
}

bool ObjectWindow::isEdited()
{
    // After a refused commit the views show the user's values but count as unedited, so the flag
    // has to say that there is still something to send.
    if (refused || pane->isEdited())
        return true;
    // A set-only object (the router gives nothing to read) is always sent.
    ObjectHolder* holder = owner ? castTo<ObjectHolder>(owner, CAST_OBJECT_HOLDER) : nullptr;
    return holder && !holder->isGetEnabled();
}

// The view joins the form's group without a row, and its widget goes into the caption. An embedded
// frame has no caption, so there only the text is set.
void ObjectWindow::setTitleView(const string& name, IView* view, const string& title)
{
    Reference<IView> keep(view);
    if (!view)
        return;
    pane->registerView(name, view);
    IWindow* widget = view->createWidget(nullptr);
    IMDIPane* mdi = embedded ? nullptr : static_cast<IMDIPane*>(frame.get());
    if (widget && widget != VIEW_WHOLE_ROW && mdi)
        mdi->setCaptionWindow(widget);
    frame->setText(title);
    // Keeps refresh from replacing this title with the object's name.
    customTitle = true;
}

void ObjectWindow::addStatusText(string* value)
{
    addStatusField(value, textConvertor(0, 0xFFFFFFFF, false), false, 0);
}

void PaneWindow::addStatusView(IStatusBar* bar, int key, void* value, IConvertor* convertor,
                               bool hideWhenUnset, int width)
{
    // A width of 0 leaves the field's weight as the bar set it.
    if (width)
        bar->setWeight(key, width);
    // The status field is an unnamed view, so it joins the group of the object that is current at
    // this call.
    pane->addView(string(), new StatusFieldView(createStatusText(bar, key), value, convertor, hideWhenUnset),
                  string());
}

void ObjectWindow::addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width)
{
    Reference<IConvertor> keep(convertor);
    int key = fieldCount++;
    // The field has to exist before addStatusView gives it a weight and a text.
    statusBar->addField(key);
    addStatusView(statusBar, key, value, convertor, hideWhenUnset, width);
}

void ObjectWindow::addBottomWindow(IWindow* window)
{
    Reference<IWindow> keep(window);
    if (window)
        bottom->add(window);
}

void ObjectWindow::setButtonText(int id, const string& text)
{
    toolbar->setButtonText(id, text);
}

// A click that arrives after the window has closed is dropped. The window holds itself during the
// command, because OK, Cancel and Remove can destroy the frame and with it the window's own
// reference.
void ObjectWindow::onToolbar(IEvent* event)
{
    ToolbarEvent* e = dynamic_cast<ToolbarEvent*>(event);
    if (!e || closed)
        return;
    Reference<ObjectWindow> self(this);
    switch (static_cast<int>(e->getId())) {
    case OBJWIN_OK:
        ok();
        break;
    case OBJWIN_CANCEL:
        close();
        break;
    case OBJWIN_APPLY:
        apply();
        break;
    case OBJWIN_ENABLE:
    case OBJWIN_DISABLE:
        // Both buttons run the same command: the new state is worked out from the object, not from
        // the button that was clicked.
        toggleEnabled();
        break;
    case OBJWIN_COMMENT:
        openCommentFor(object);
        break;
    case OBJWIN_COPY:
        copy();
        break;
    case OBJWIN_REMOVE:
        remove();
        break;
    default:
        break;
    }
}

// With nothing to send it just closes. Otherwise the window stays open until the answer arrives,
// and onSubmitResult closes it on success.
void ObjectWindow::ok()
{
    Reference<ObjectWindow> self(this);
    if (!okSends(object, readOnlyFlag, isEdited())) {
        close();
        return;
    }
    commitAndSubmit(CLOSE);
}

// With nothing to send it does nothing. After a successful set the form is loaded again and the
// window stays.
void ObjectWindow::apply()
{
    Reference<ObjectWindow> self(this);
    if (!applySends(object, isEdited()))
        return;
    commitAndSubmit(RELOAD);
}

// Packs the record before the form writes into it, and keeps that copy until submit uses it. If
// commitForm took it and setEnabledAndSend calls again, the second call must change nothing: a
// copy taken then would already hold the user's values, and they would drop out of the set.
void ObjectWindow::takeBaseline()
{
    if (baselineTaken || !object)
        return;
    baseline = nv::message();
    if (IPacker* p = object->getPacker())
        p->pack(baseline, object->record());
    baselineTaken = true;
}

// Returns false only when a view is invalid, and then the record has not been written.
bool ObjectWindow::commitForm(bool showErrors)
{
    // What the record held before the form wrote into it: the router's values, against
    // which the set carries only what the user changed.
    bool took = !baselineTaken;
    takeBaseline();
    if (pane->validateAndCommit(showErrors))
        return true;
    // Undone only if this call took the baseline. The next attempt then starts from what the
    // record holds at that time, which may have changed on the router meanwhile.
    if (took)
        baselineTaken = false;
    return false;
}

// Tries up to twice. The first commit is silent, because a failure may only mean that a lookup is
// still running; if one is, the pending listener carries on when it ends. If nothing is pending
// the form really is invalid, and the second commit shows the error.
void ObjectWindow::commitAndSubmit(After after)
{
    if (commitForm(false)) {
        submit(after);
        return;
    }
    // A host name being looked up may still make the form valid: wait for it.
    Reference<EventListener> pending(createRefListener(
        this, after == CLOSE ? &ObjectWindow::onPendingForClose : &ObjectWindow::onPendingForReload));
    // The listener holds the window, so the wait may outlast the frame; the handlers test `closed`
    // for that case.
    if (pane->setPendingListener(pending))
        return;
    if (commitForm(true))
        submit(after);
}

void ObjectWindow::onPendingForClose(IEvent*)
{
    // The user may have closed the window during the wait. The lookup is over by now, so errors
    // are shown.
    if (!closed && commitForm(true))
        submit(CLOSE);
}

void ObjectWindow::onPendingForReload(IEvent*)
{
    if (!closed && commitForm(true))
        submit(RELOAD);
}

bool ObjectWindow::mayBeSent()
{
    // The router removed the object: a set under its old id would name nothing, and the
    // map clears that id as it announces the removal, so without this the object would be
    // added again. Only the user's choice to make a copy (which clears `removed`) sends.
    return object && !removed;
}

// Sends the record to the owner and leaves the rest to the result handler that `after` selects. If
// nothing may be sent, CLOSE still closes the window and RELOAD does nothing.
void ObjectWindow::submit(After after)
{
    IObjectOwner* o = object ? object->getOwner() : nullptr;
    if (!o || !mayBeSent()) {
        if (after == CLOSE)
            close();
        return;
    }
    Reference<EventListener> result(createRefListener(
        this, after == CLOSE ? &ObjectWindow::onSubmitResult : &ObjectWindow::onReloadResult));
    IPacker* p = object->getPacker();
    // An object without an id is new to the router and goes out whole, as does one without a
    // packer or baseline.
    if (baselineTaken && p && object->hasID()) {
        nv::message now;
        p->pack(now, object->record());
        baselineTaken = false;
        // With a baseline of a=1, b=2 and a record of a=1, b=3, just b=3 is sent.
        o->submitChanges(object, nv::changedFields(baseline, now), result);
        return;
    }
    baselineTaken = false;
    o->submit(object, result);
}

// Runs first in both result handlers, whether or not the window then closes. A success also ends
// an earlier refusal.
void ObjectWindow::noteResult(IEvent* event)
{
    if (succeeded(event)) {
        refused = false;
        return;
    }
    // A refused commit leaves the window open with the user's values (the owner shows
    // the router's error): the record holds them now, the map is about to reload the
    // router's.
    IPacker* packer = object ? object->getPacker() : nullptr;
    if (!packer || closed)
        return;
    userValues = nv::message();
    packer->pack(userValues, object->record());
    refused = true;
}

// Called only while `refused` is set, which noteResult does after it has found an object with a
// packer. If the router holds 5 and the user typed 7, the record becomes 7 for the update of the
// views and then 5 again. The next baseline is thus taken from 5, and the set carries the 7.
void ObjectWindow::keepUserValues()
{
    // The form's group has just loaded the router's values into unedited views: they
    // show the user's again, and the object keeps the router's.
    IPacker* packer = object->getPacker();
    nv::message routers;
    packer->pack(routers, object->record());
    packer->unpack(userValues, object->record());
    pane->updateAll();
    packer->unpack(routers, object->record());
}

void ObjectWindow::onSubmitResult(IEvent* event)
{
    // Comes before the window may close, as noteResult keeps no values once `closed` is set. After
    // a failure the window stays open with the user's values.
    noteResult(event);
    if (succeeded(event))
        close();
}

void ObjectWindow::onReloadResult(IEvent* event)
{
    noteResult(event);
    if (succeeded(event) && !closed)
        pane->loadAll();
}

// The wanted state is fixed before the question is asked, so the answer does what the question
// said even if the object changes on the router meanwhile.
void ObjectWindow::toggleEnabled()
{
    Reference<ObjectWindow> self(this);
    pendingState = !isEnabledObject(object);
    if (isEdited()) {
        showQuestionBox(string(kCommitTitle),
                        string(pendingState ? "Do you want commit all the changes before enabling?"
                                            : "Do you want commit all the changes before disabling?"),
                        createRefListener(this, &ObjectWindow::onToggleAnswer));
        return;
    }
    // An object not yet added has nothing on the router to enable or disable, so the user gets a
    // message instead.
    if (isNewMapObject(object)) {
        string title = object->getName();
        title += " Error";
        showMessageBox(title, string("Can not enable/disable not added object"), nullptr);
        return;
    }
    setEnabledAndSend(pendingState);
}

void ObjectWindow::onToggleAnswer(IEvent* event)
{
    if (closed)
        return;
    // After a No the form is not committed, so the record differs from the baseline in the state
    // alone.
    if (!answeredYes(event)) {
        setEnabledAndSend(pendingState);
        return;
    }
    // The same steps as in commitAndSubmit: a silent commit, a wait for a running lookup, then a
    // commit that shows its errors.
    if (commitForm(false)) {
        setEnabledAndSend(pendingState);
        return;
    }
    Reference<EventListener> pending(createRefListener(this, &ObjectWindow::onPendingForToggle));
    if (pane->setPendingListener(pending))
        return;
    if (commitForm(true))
        setEnabledAndSend(pendingState);
}

void ObjectWindow::onPendingForToggle(IEvent*)
{
    if (!closed && commitForm(true))
        setEnabledAndSend(pendingState);
}

// The test comes before the record is touched, so a removed object keeps its state. The baseline
// has to be taken before setObjectEnabled, or the change would be part of it and not be sent.
void ObjectWindow::setEnabledAndSend(bool enabled)
{
    if (closed || !mayBeSent())
        return;
    takeBaseline();
    setObjectEnabled(object, enabled);
    submit(RELOAD);
}

// Unsaved edits need a decision first, because the copy is made from the record and not from what
// the views show.
void ObjectWindow::copy()
{
    Reference<ObjectWindow> self(this);
    if (isEdited()) {
        showQuestionBox(string(kCommitTitle), string("Do you want commit all the changes before copying?"),
                        createRefListener(this, &ObjectWindow::onCopyAnswer));
        return;
    }
    makeCopy();
}

void ObjectWindow::onCopyAnswer(IEvent* event)
{
    if (closed)
        return;
    if (!answeredYes(event)) {
        // The copy then has the record's values, without the edits still in the form.
        makeCopy();
        return;
    }
    if (commitForm(false)) {
        // The copy doesn't wait for the router's answer: the commit has already put the user's
        // values into the record.
        submit(RELOAD);
        makeCopy();
        return;
    }
    Reference<EventListener> pending(createRefListener(this, &ObjectWindow::onPendingForCopy));
    if (pane->setPendingListener(pending))
        return;
    if (commitForm(true)) {
        submit(RELOAD);
        makeCopy();
    }
}

void ObjectWindow::onPendingForCopy(IEvent*)
{
    if (!closed && commitForm(true)) {
        submit(RELOAD);
        makeCopy();
    }
}

void ObjectWindow::makeCopy()
{
    Reference<IObject> copy(makeObjectCopy(object));
    // If no copy could be made, no window opens.
    if (copy)
        openWindow(copy.get(), nullptr);
}

// An object without a map or an id has nothing to remove on the router, so the window just closes.
// Otherwise the removal is requested first, and the window closes without waiting for the answer.
void ObjectWindow::remove()
{
    Reference<ObjectWindow> self(this);
    IGenericMap* map = objectMapOf(object);
    if (map && object->hasID())
        map->remove(object, createRefListener(this, &ObjectWindow::onRemoveResult));
    close();
}

void ObjectWindow::onRemoveResult(IEvent* event)
{
    if (succeeded(event) && !closed)
        close();
}

void ObjectWindow::onObjectEvent(IEvent* event)
{
    MapEvent* e = dynamic_cast<MapEvent*>(event);
    if (!e || closed)
        return;
    Reference<ObjectWindow> self(this);
    if (e->getKind() != MAP_REMOVED) {
        // A change event loads the router's values into the form, so a refused edit is put back
        // before the flags and title are brought up to date.
        if (refused)
            keepUserValues();
        refresh();
        return;
    }
    // Set before anything else, so that mayBeSent refuses a set from here on, also while the
    // question is open.
    removed = true;
    if (!removalOffersCopy(object, readOnlyFlag, isEdited())) {
        close();
        return;
    }
    // Nothing waits to be sent under the old id while the user decides.
    pane->resetAll();
    string title = object->getName();
    title += " was removed";
    showQuestionBox(title, string("Object was removed. Do you want to make a copy of it?"),
                    createRefListener(this, &ObjectWindow::onRemovedAnswer));
}

void ObjectWindow::onRemovedAnswer(IEvent* event)
{
    if (closed)
        return;
    if (!answeredYes(event)) {
        close();
        return;
    }
    // The window now edits a new object: OK adds it again.
    object->setID(kNoObjectId);
    // Lets mayBeSent agree again. With the id cleared, submit sends the whole object instead of
    // the changes.
    removed = false;
    refresh();
}

// Runs at the end of the constructor, on each change event while the window is open, and once a
// removed object has been taken over as a new one.
void ObjectWindow::refresh()
{
    if (!object || !frame)
        return;
    vector<IFlag*> flags;
    object->getFlags(flags);
    for (unsigned i = 0; i < flags.size(); i++) {
        Reference<IFlag> f(flags[i]);
        // An object may report more flags now than when the window was made. With three flag
        // fields, a fourth flag would have index 3 and overwrite the form's first own field, so it
        // is skipped. The reference above is taken first, so a skipped flag is released too.
        if (static_cast<int>(i) >= flagCount)
            continue;
        statusBar->setText(static_cast<int32_t>(i), f->getText());
        statusBar->setTextColor(static_cast<int32_t>(i), f->getColor());
    }
    if (!customTitle) {
        string name = object->getName();
        // The text is set only when it differs, so events that leave the name alone don't touch
        // the title.
        if (frame->getText() != name)
            frame->setText(name);
    }
    IPacker* packer = object->getPacker();
    // Shows one of the two buttons, the one that leads away from the current state.
    if (!isReadOnly() && packer && packer->hasField(OBJ_VALUE_ENABLED)) {
        bool enabled = isEnabledObject(object);
        toolbar->setButtonVisible(OBJWIN_ENABLE, !enabled);
        toolbar->setButtonVisible(OBJWIN_DISABLE, enabled);
    }
}

void ObjectWindow::close()
{
    if (closed || !frame)
        return;
    // Set before the window is destroyed, so that commands and events arriving during the
    // destruction return early, as does a second close.
    closed = true;
    Reference<ObjectWindow> self(this);
    // The frame may sit inside another window, and it is the outermost one that has to go. The
    // frame itself is destroyed when it has no parent.
    IWindow* top = frame->getTopParent();
    if (!top)
        top = frame;
    // This leads to onDestroyed, which does the cleaning up.
    top->destroy();
}

// Also reached when the frame is destroyed without close(), so it sets `closed` itself. `self`
// keeps the window alive until the end, past the release that ends its hold on itself.
void ObjectWindow::onDestroyed(IEvent*)
{
    Reference<ObjectWindow> self(this);
    closed = true;
    if (owner && objectListener)
        owner->removeObjectListener(object, objectListener);
    owner = nullptr;
    objectListener = nullptr;
    unregisterPersistent(static_cast<IWindow*>(frame.get()), pane);
    // The buttons' listener calls into this window, so it is taken off before the window lets go
    // of itself.
    if (toolbar)
        toolbar->removeAllListeners();
    release();
}

ObjectWindow* createObjectWindow(IObject* object, int layout, bool readOnly, bool embedded)
{
    return new ObjectWindow(object, layout, readOnly, embedded);
}
