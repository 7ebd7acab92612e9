/*
 * Moves booleans between fields and check boxes, and lets one view wrap another or stand beside
 * it. A view makes its window in createWidget; load then copies the stored value into it, a click
 * changes just the box and the copy that listeners read, and commit writes the box back to the
 * field. The editable views detach their toggle listener while load sets the box, so that a loaded
 * value is not taken for a click. Where a view counts enabling and showing itself, nested calls
 * must balance: it is enabled from zero upwards and shown above zero.
 */
#include "vuz/view/check_box_view.h"

#include <windows.h>

#include "vuz/gdi/icon.h"
#include "vuz/panes/balanced_pane.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/label.h"
#include "vuz/window/notifier.h"

namespace {

class NoticeEvent : public IEvent {};

void setBoxColour(ICheckBox* box, Color const& c)
{
    // The colour belongs to the box's static part; a box that does not offer that interface keeps
    // the colour it has.
    if (IStatic* s = castTo<IStatic>(box, CAST_STATIC))
        s->setForeground(c);
}

// An editable boolean whose value lives in three places: the field behind valuePointer, the box on
// screen, and state, which listeners read through value(). Field and box can differ from a click
// until commit or load brings them together.
class CheckBoxView : public IView {
public:
    // disables starts at 0, the lowest enabled count: one disable gives -1, a second -2, and then
    // two enables are needed. shows starts at 1, so the first hide brings it to 0.
    CheckBoxView(string const& name, bool* value)
        : name(name), valuePointer(value), state(false), modified(false), disables(0), shows(1)
    {
        toggle = createListener(this, &CheckBoxView::onToggle);
    }
    ~CheckBoxView() override
    {
        // The box can live on in its pane after the view, so it must drop the listener that calls
        // into this object.
        if (box)
            box->removeListener(toggle);
    }
    void* value() override { return &state; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow* label) override
    {
        // With a given label the box gets no text of its own; without one it shows the name
        // itself.
        box = castTo<ICheckBox>(createCheckBox(label ? string() : name), CAST_CHECK_BOX);
        box->addListener(toggle);
        // The count may have dropped before there was a box, so its result is applied here.
        if (disables < 0)
            box->setEnabled(false);
        return box;
    }
    void load() override
    {
        if (!box)
            return;
        // Listeners run at the end and may release the view; this reference keeps it alive until
        // the method returns.
        Reference<CheckBoxView> self(this);
        // Without this, setChecked could come back through onToggle and mark the loaded value as
        // an edit.
        box->removeListener(toggle);
        box->setChecked(*valuePointer != 0);
        Reference<IEvent> notice(new NoticeEvent);
        getWindowNotifier()->notify(box, 0x111, 0, notice);
        modified = false;
        paint();
        box->addListener(toggle);
        // Copied before the listeners are told, since they read state through value().
        state = box->isChecked();
        listeners.notify();
    }
    void commit() override
    {
        if (box && isEnabled() && isVisible()) {
            *valuePointer = box->isChecked();
            modified = false;
            paint();
        } else {
            // A disabled or hidden box must not write the field: the edit is dropped and the
            // stored value shown again.
            load();
        }
    }
    bool isModified() override { return modified; }
    void enable() override
    {
        if (++disables == 0) {
            if (box)
                box->setEnabled(true);
            paint();
            notify();
        }
    }
    void disable() override
    {
        // Tests the count before lowering it, so the box is disabled on the step from 0 to -1. A
        // surplus enable counts too: from 1, one disable leaves the view enabled.
        if (disables-- == 0) {
            if (box)
                box->setEnabled(false);
            paint();
            notify();
        }
    }
    bool isEnabled() override { return disables >= 0; }
    void show() override
    {
        if (shows++ == 0 && box) {
            box->setVisible(true);
            notify();
        }
    }
    void hide() override
    {
        if (--shows == 0 && box) {
            box->setVisible(false);
            notify();
        }
    }
    bool isVisible() override { return box && box->isVisible(); }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    void paint()
    {
        if (!box)
            return;
        // Grey wins over blue, yet modified is kept, so enabling the view again brings the edit's
        // colour back.
        if (disables < 0)
            setBoxColour(box, SysColor(COLOR_GRAYTEXT));
        else
            setBoxColour(box, modified ? Color(0, 0, 255) : SysColor(COLOR_WINDOWTEXT));
    }
    void notify()
    {
        if (box)
            state = box->isChecked();
        listeners.notify();
    }
    void onToggle(IEvent*)
    {
        Reference<CheckBoxView> self(this);
        // The box is not compared with the field: ticking it and clearing it again leaves it
        // modified and blue until load or commit.
        if (!modified) {
            modified = true;
            paint();
        }
        notify();
    }

    string name;
    bool* valuePointer;
    bool state;
    bool modified;
    int32_t disables;
    int32_t shows;
    Reference<ICheckBox> box;
    Reference<EventListener> toggle;
    ViewListeners listeners;
};

// Shows a boolean that the user cannot change. Here value() gives the field itself, as there is no
// unsaved state; commit leaves the field alone and disabling has no effect.
class ReadOnlyCheckBoxView : public IView {
public:
    ReadOnlyCheckBoxView(string const& name, bool* value) : name(name), valuePointer(value), shows(1) {}
    void* value() override { return valuePointer; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override
    {
        box = castTo<ICheckBox>(createCheckBox(name), CAST_CHECK_BOX);
        box->setEditable(false);
        return box;
    }
    void load() override
    {
        if (box)
            box->setChecked(*valuePointer != 0);
        listeners.notify();
    }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override
    {
        if (shows++ == 0 && box)
            box->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0 && box)
            box->setVisible(false);
    }
    bool isVisible() override { return box && box->isVisible(); }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    string name;
    bool* valuePointer;
    int32_t shows;
    Reference<ICheckBox> box;
    ViewListeners listeners;
};

// The tick images of the negation box, loaded once and shared.
void negationIcons(IIcon** tick, IIcon** grey)
{
    static IIcon* icons[2];
    static bool loaded = false;
    // The flag is set before loading, so an image that fails to load is not asked for again;
    // createWidget sets the icons just when both are there.
    if (!loaded) {
        loaded = true;
        icons[0] = loadViewIcon(440);
        icons[1] = loadViewIcon(441);
    }
    *tick = icons[0];
    *grey = icons[1];
}

// Puts a negation box in front of an optional inner view and passes load, commit, validity and
// resolving on to it. Listeners added here hear from this view, not of edits made inside the inner
// one.
class NotView : public ViewBase {
public:
    NotView(string const& name, bool* flag, IView* inner)
        : ViewBase(name), flag(flag), inner(inner), state(false)
    {
        toggle = createListener(this, &NotView::onToggle);
    }
    ~NotView() override
    {
        if (box)
            box->removeListener(toggle);
    }
    void* value() override { return &state; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return inner ? inner->createLabel() : nullptr; }
    IWindow* createWidget(IWindow* label) override
    {
        IFlowPane* pane = createFlowPane(0, false, false);
        widget = pane;
        box = castTo<ICheckBox>(createCheckBox(name), CAST_CHECK_BOX);
        IIcon *tick, *grey;
        negationIcons(&tick, &grey);
        if (tick && grey)
            box->setTickIcons(tick, grey);
        box->setTooltip(string("Not"));
        pane->add(box);
        if (inner) {
            IWindow* w = inner->createWidget(label);
            // VIEW_WHOLE_ROW is compared as a marker; neither it nor null may be added to the
            // pane.
            if (w && w != VIEW_WHOLE_ROW)
                pane->add(w);
        }
        box->addListener(toggle);
        // Without a label the entry state is attached to the box itself.
        attachLabel(label ? label : static_cast<IWindow*>(box.get()));
        return pane;
    }
    void load() override
    {
        Reference<NotView> self(this);
        if (box) {
            box->removeListener(toggle);
            box->setChecked(*flag != 0);
            box->addListener(toggle);
        }
        if (inner)
            inner->load();
        setEntry(LABEL_SHOWN);
        notify();
    }
    void commit() override
    {
        // A hidden negation leaves the flag as stored, unlike a disabled one. The inner view is
        // asked to commit in either case.
        if (box && isVisible()) {
            if (isEnabled()) {
                *flag = box->isChecked();
            } else {
                // Kept on purpose: a disabled negation is cleared on the router.
                *flag = false;
                box->removeListener(toggle);
                box->setChecked(false);
                box->addListener(toggle);
            }
        }
        if (inner)
            inner->commit();
        setEntry(LABEL_SHOWN);
    }
    bool isModified() override { return entryModified() || (inner && inner->isModified()); }
    bool isValid() override { return inner ? inner->isValid() : true; }
    void errorText(string& caption, string& text) override
    {
        if (inner)
            inner->errorText(caption, text);
    }
    bool startResolve(EventListener* done) override { return inner ? inner->startResolve(done) : false; }
    void cancelResolve() override
    {
        if (inner)
            inner->cancelResolve();
    }
    void enable() override
    {
        // Label and inner view get each call, not just those that change this view's state, so
        // that their counts can follow.
        if (labelState)
            labelState->enable();
        if (inner)
            inner->enable();
        if (++disables == 0) {
            if (box)
                box->setEnabled(true);
            notify();
        }
    }
    void disable() override
    {
        if (labelState)
            labelState->disable();
        if (inner)
            inner->disable();
        if (disables-- == 0) {
            if (box)
                box->setEnabled(false);
            notify();
        }
    }
    void show() override
    {
        // The pane holds the inner widget, so hiding the pane takes that off the screen too; the
        // inner view's own show and hide are not called.
        if (shows++ == 0) {
            if (IWindow* l = labelWindow())
                l->setVisible(true);
            if (widget)
                widget->setVisible(true);
        }
    }
    void hide() override
    {
        if (--shows == 0) {
            if (IWindow* l = labelWindow())
                l->setVisible(false);
            if (widget)
                widget->setVisible(false);
        }
    }

private:
    void notify()
    {
        if (box)
            state = box->isChecked();
        listeners.notify();
    }
    void onToggle(IEvent*)
    {
        Reference<NotView> self(this);
        setEntry(LABEL_CHANGED);
        notify();
    }

    bool* flag;
    Reference<IView> inner;
    Reference<ICheckBox> box;
    Reference<EventListener> toggle;
    ViewListeners listeners;
    bool state;
};

// Makes two views act as one field. Both parts must be given, as calls go to them unchecked. The
// pair is modified when one part is, but enabled, visible or valid just when both are.
class PairView : public IView {
public:
    PairView(string const& name, IView* a, IView* b, string const& separator, int direction)
        : name(name), a(a), b(b), separator(separator), direction(direction), shows(1)
    {}
    IWindow* createLabel() override
    {
        // A pair without a name borrows the first part's label. The label field then stays null,
        // so show and hide leave that window to the first part.
        if (name.size() == 0)
            return a->createLabel();
        label = createViewLabel(name);
        return label;
    }
    IWindow* createWidget(IWindow* givenLabel) override
    {
        pane = direction == 0 ? createBalancedPane(2) : createFlowPane(2, direction == -1, false);
        IWindow* wa = a->createWidget(givenLabel);
        if (wa && wa != VIEW_WHOLE_ROW)
            pane->add(wa);
        // The :: is needed, because the member createLabel() hides the free function of that name.
        pane->add(::createLabel(separator, true));
        IWindow* wb = b->createWidget(givenLabel);
        if (wb && wb != VIEW_WHOLE_ROW)
            pane->add(wb);
        return pane;
    }
    void load() override
    {
        a->load();
        b->load();
    }
    void commit() override
    {
        a->commit();
        b->commit();
    }
    void enable() override
    {
        a->enable();
        b->enable();
    }
    void disable() override
    {
        a->disable();
        b->disable();
    }
    bool isModified() override { return a->isModified() || b->isModified(); }
    bool isEnabled() override { return a->isEnabled() && b->isEnabled(); }
    bool isVisible() override { return a->isVisible() && b->isVisible(); }
    bool isValid() override { return a->isValid() && b->isValid(); }
    void errorText(string& caption, string& text) override
    {
        // With both parts invalid the first one speaks; once it is valid, the second one's text is
        // given.
        if (!a->isValid())
            a->errorText(caption, text);
        else
            b->errorText(caption, text);
    }
    bool startResolve(EventListener* done) override
    {
        // Each part that resolves calls the group's callback once; the group counts the
        // pair once, so only the first part that is not acceptable is asked.
        if (!a->isValid())
            return a->startResolve(done);
        return b->startResolve(done);
    }
    void cancelResolve() override
    {
        a->cancelResolve();
        b->cancelResolve();
    }
    void show() override
    {
        // This count covers the pair's own label and pane. The parts get each call, also those
        // that change nothing here.
        if (shows++ == 0) {
            if (label)
                label->setVisible(true);
            if (pane)
                pane->setVisible(true);
        }
        a->show();
        b->show();
    }
    void hide() override
    {
        if (--shows == 0) {
            if (label)
                label->setVisible(false);
            if (pane)
                pane->setVisible(false);
        }
        a->hide();
        b->hide();
    }

private:
    string name;
    Reference<IView> a, b;
    string separator;
    int direction;
    int32_t shows;
    Reference<IWindow> label;
    Reference<IWindow> pane;
};

}  // namespace

// The view keeps the pointer and not a copy, so the bool must outlive it.
IView* checkBoxView(string const& name, bool* value)
{
    return new CheckBoxView(name, value);
}

IView* readOnlyCheckBoxView(string const& name, bool* value)
{
    return new ReadOnlyCheckBoxView(name, value);
}

// The box has no text in this form; its tooltip tells what it does.
IView* notView(bool* flag, IView* inner)
{
    return new NotView(string(), flag, inner);
}

IView* notView(string const& name, bool* flag)
{
    return new NotView(name, flag, nullptr);
}

IView* pairView(string const& name, IView* a, IView* b, string const& separator)
{
    return new PairView(name, a, b, separator, 0);
}

// noStretch becomes direction -1 or 1; both use a flow pane, while the overload above passes 0 for
// a balanced one.
IView* pairView(string const& name, IView* a, IView* b, string const& separator, bool noStretch)
{
    return new PairView(name, a, b, separator, noStretch ? -1 : 1);
}
