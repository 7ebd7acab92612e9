/*
 * Lets the user pick values of an enumeration through combo boxes, radio buttons or a grid of
 * check boxes, or follow one as a link. The caller's variable is held by pointer and must outlive
 * the view: load shows it, edits stay in the widgets, and commit writes them back, or loads again
 * when an editable view is disabled or hidden. The label's entry state records whether a field is
 * changed or invalid. An enumeration can change while its form is open, so most views here listen
 * to its change source; such listeners, and pending timers, must be removed before the view goes.
 */
#include "vuz/view/choice_view.h"

#include <windows.h>

#include "api/container/object_map.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/gdi/dpi.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/panes/grid_row.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/widget/widget.h"
#include "vuz/window/notifier.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"

namespace {

// A combo box tells of a choice, and of typing when it has an edit of its own.
void listenToCombo(IComboBox* combo, EventListener* listener, bool on)
{
    // A view can be destroyed before its widget is made, so a null combo is a normal case here.
    if (!combo)
        return;
    ITextEdit* edit = combo->getEdit();
    if (on) {
        combo->addChangeListener(listener);
        if (edit)
            edit->addChangeListener(listener);
    } else {
        combo->removeChangeListener(listener);
        if (edit)
            edit->removeChangeListener(listener);
    }
}

// Stands for "no choice" in the copy that listeners read. It cannot be told from an enumeration
// value of the same number.
const uint32_t kNone = 0xFFFFFFFFu;

class NoticeEvent : public IEvent {};

// Gives a text that can be shown for a value in each case: one without a name, or with an empty
// one, becomes "unknown".
string nameOf(IEnum* e, unsigned v)
{
    string n;
    if (!e->name(v, &n) || n.empty())
        return string("unknown");
    return n;
}

// ---------------------------------------------------------------------------
// Enum view

class EnumView : public ViewBase {
public:
    // Subscribes at once, before a widget exists, because the enumeration may be filled later;
    // onEnumChanged then arranges the reload. An enumeration may have no change source, so null is
    // allowed for.
    EnumView(string const& name, uint32_t* value, IEnum* e, bool sortByName, bool noFallback)
        : ViewBase(name), valuePointer(value), enumeration(e), sortByName(sortByName), noFallback(noFallback),
          current(kNone), loaded(false), mismatch(false), timer(-1)
    {
        selection = createListener(this, &EnumView::onSelection);
        changed = createListener(this, &EnumView::onEnumChanged);
        timerListener = createListener(this, &EnumView::onTimer);
        if (IEventSource* s = enumeration->changeSource())
            s->addListener(changed);
    }
    ~EnumView() override
    {
        // A pending timer would call into the destroyed view, and so would the enumeration or the
        // combo if their listeners stayed.
        if (timer >= 0)
            removeTimerByID(static_cast<unsigned>(timer));
        if (IEventSource* s = enumeration->changeSource())
            s->removeListener(changed);
        detachCombo();
    }
    void* value() override { return &current; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        // Without a given label the view makes one, so that there is something to attach the entry
        // state to; own holds it while this method runs.
        Reference<IWindow> own;
        if (!label) {
            own = createLabel();
            label = own;
        }
        attachLabel(label);
        combo = castTo<IComboBox>(createComboBox(enumeration, isEditable()), CAST_COMBO_BOX);
        widget = combo.get();
        combo->setKeepValid(true);
        combo->setSorted(sortByName);
        attachCombo();
        // The view may have been disabled before it had a combo.
        if (disables < 0)
            combo->setEnabled(false);
        return combo;
    }
    // The value chosen in the combo, or its text read through the enumeration.
    void fetch() override
    {
        if (!combo)
            return;
        int v = 0;
        // A value the combo can resolve is taken as it is. Otherwise the text is parsed, unless
        // noFallback is set; current then keeps its old value.
        if (combo->resolveValue(&v)) {
            current = static_cast<uint32_t>(v);
        } else if (!noFallback) {
            Reference<IConvertor> c(enumConvertor(enumeration, 0, false));
            c->parse(&current, combo->getText());
        }
    }
    void load() override
    {
        if (!combo)
            return;
        Reference<EnumView> self(this);
        // Reads what the combo shows now, so that the test below can leave a combo alone that
        // already shows the stored value. The loaded flag forces the first fill even when the two
        // happen to agree.
        fetch();
        if (!(*valuePointer == current && loaded)) {
            // The changes made below must not reach onSelection and pass for a choice of the user.
            detachCombo();
            loaded = true;
            current = *valuePointer;
            combo->setValue(current);
            int v = 0;
            // Suppose 7 is stored and the combo, offering 1 and 2, cannot resolve it. The first
            // entry is selected, say 1, and fetch makes current 1. The field keeps 7, so mismatch
            // becomes true and the entry is marked as changed, which shows the user that a
            // substitute is on display.
            if (!noFallback && !combo->resolveValue(&v))
                combo->selectFirst();
            fetch();
            Reference<IEvent> notice(new NoticeEvent);
            getWindowNotifier()->notify(combo, 0x111, 1, notice);
            mismatch = *valuePointer != current;
            attachCombo();
        } else {
            mismatch = false;
        }
        int v = 0;
        // With noFallback an unknown value gets no substitute, so the combo can still resolve
        // nothing here. The entry becomes invalid and listeners read kNone; mismatch is set so
        // that update loads again instead of keeping this as an edit.
        if (!combo->resolveValue(&v)) {
            setEntry(LABEL_CHANGED_INVALID);
            mismatch = true;
            current = kNone;
            listeners.notify();
            return;
        }
        setEntry(mismatch ? LABEL_CHANGED : LABEL_SHOWN);
        listeners.notify();
    }
    void commit() override
    {
        if (combo && isEnabled() && isVisible()) {
            Reference<IConvertor> c(enumConvertor(enumeration, 0, false));
            // The field is written from the combo's text, not from current.
            c->parse(valuePointer, combo->getText());
            setEntry(LABEL_SHOWN);
        } else {
            load();
        }
    }
    bool update() override
    {
        // An entry counts as changed either through the user or through a substitute for an
        // unknown value. The user's edit is kept and true returned; a substitute is loaded again,
        // as the stored value may be known by now.
        if (entryModified() && !mismatch)
            return true;
        load();
        return false;
    }
    void enable() override
    {
        // Nested calls change the count without changing the state, so the state is compared
        // before and after, and listeners hear of real changes only.
        bool was = isEnabled();
        ViewBase::enable();
        if (!was && isEnabled())
            listeners.notify();
    }
    void disable() override
    {
        bool was = isEnabled();
        ViewBase::disable();
        if (was && !isEnabled())
            listeners.notify();
    }
    // A group that fails on an enum view shows no message box.
    void errorText(string&, string&) override {}
    virtual void selectValue()
    {
        if (!combo)
            return;
        combo->setValue(current);
        int v = 0;
        if (!noFallback && !combo->resolveValue(&v))
            combo->selectFirst();
    }
    virtual bool isEditable() { return false; }

private:
    void attachCombo() { listenToCombo(combo, selection, true); }
    void detachCombo() { listenToCombo(combo, selection, false); }
    void onSelection(IEvent*)
    {
        // An event from a combo that is not shown is not taken for a choice of the user.
        if (!combo || !combo->isShown())
            return;
        Reference<EnumView> self(this);
        uint32_t old = current;
        fetch();
        // An untouched entry becomes changed when the choice differs from the field. Choosing the
        // stored value itself leaves the entry as it is and tells nobody.
        if (!entryModified()) {
            if (*valuePointer == current)
                return;
            setEntry(LABEL_CHANGED);
        } else if (mismatch && *valuePointer == current) {
            setEntry(LABEL_SHOWN);
        }
        // From here on the choice is the user's own. With 7 stored and the substitute 1 shown,
        // picking 2 leaves the entry changed but mismatch false, so update keeps the 2.
        mismatch = false;
        if (current != old)
            listeners.notify();
    }
    void onEnumChanged(IEvent*)
    {
        // A valid entry needs a reload just when it shows a substitute and the stored value has
        // got a name meanwhile. An invalid one is tried again after each change.
        if (isValid()) {
            if (!mismatch)
                return;
            if (!enumeration->name(*valuePointer, nullptr))
                return;
        }
        // The timer moves the reload out of the enumeration's notification, and its id doubles as
        // a flag: ten changes before it fires cause one load.
        if (timer < 0)
            timer = static_cast<int32_t>(addTimer(0, timerListener, nullptr, false));
    }
    void onTimer(IEvent*)
    {
        timer = -1;
        // The user may have chosen something between the change and the timer; a valid choice must
        // not be overwritten.
        if (!mismatch && isValid())
            return;
        Reference<EnumView> self(this);
        load();
    }

    uint32_t* valuePointer;
    Reference<IEnum> enumeration;
    bool sortByName, noFallback;
    uint32_t current;
    bool loaded, mismatch;
    int32_t timer;
    Reference<IComboBox> combo;
    Reference<EventListener> selection, changed, timerListener;
    ViewListeners listeners;
};

// ---------------------------------------------------------------------------
// Radio view

class RadioView : public ViewBase {
public:
    RadioView(string const& name, uint32_t* value, IEnum* e, bool framed)
        : ViewBase(name), valuePointer(value), enumeration(e), framed(framed), current(kNone), loading(false)
    {
        bandListener = createListener(this, &RadioView::onPicked);
    }
    ~RadioView() override
    {
        if (band)
            band->removeListener(bandListener);
    }
    void* value() override { return &current; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override
    {
        // The framed form uses a frame as its label. createWidget expects that frame back as its
        // argument and puts the buttons inside it.
        if (framed)
            return createFramedPane(name);
        return createViewLabel(name);
    }
    IWindow* createWidget(IWindow* label) override
    {
        Reference<IWindow> own;
        if (!label) {
            own = createLabel();
            label = own;
        }
        // The frame's caption takes the colours through its static part.
        if (framed) {
            IStatic* caption = castTo<IStatic>(label, CAST_STATIC);
            attachLabel(caption ? castTo<IWindow>(caption, CAST_WINDOW) : label);
            // If attaching to the caption part gave no label state, the label as a whole is tried.
            if (!labelState)
                attachLabel(label);
        } else {
            attachLabel(label);
        }
        pane = createFlowPane(6, false, false);
        widget = pane.get();
        band = createRadioBand();
        band->addListener(bandListener);
        vector<unsigned> values;
        // The buttons are made once from the values present now; this view does not follow later
        // changes of the enumeration.
        enumeration->values(values);
        for (uint32_t i = 0; i < values.size(); ++i) {
            IWindow* w = createRadioButton(nameOf(enumeration, values[i]), band);
            pane->add(w);
            buttons.push_back(Button{values[i], castTo<ICheckBox>(w, CAST_CHECK_BOX)});
        }
        if (framed) {
            IFramedPane* frame = castTo<IFramedPane>(label, CAST_FRAMED_PANE);
            // A label that is no frame cannot take the buttons; the pane is then returned as in
            // the unframed form.
            if (frame) {
                frame->setMargins(Insets(12, 4, 11, 5));
                frame->setCenter(pane);
                return nullptr;  // the frame is the editor
            }
        }
        return pane;
    }
    void load() override
    {
        current = *valuePointer;
        // Selecting a button can raise onPicked; the flag keeps that from marking the loaded value
        // as an edit.
        loading = true;
        for (uint32_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].value == current) {
                band->select(buttons[i].box);
                break;
            }
        loading = false;
        setEntry(LABEL_SHOWN);
        // With listeners present, current is read back from the buttons, so they see what is on
        // display, or kNone when no button is ticked. Without listeners it stays the stored value.
        if (listeners.count()) {
            fetch();
            listeners.notify();
        }
    }
    void fetch() override
    {
        current = kNone;
        for (uint32_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].box->isChecked()) {
                current = buttons[i].value;
                break;
            }
    }
    void commit() override
    {
        if (isEnabled() && isVisible()) {
            fetch();
            *valuePointer = current;
            setEntry(LABEL_SHOWN);
        } else {
            load();
        }
    }
    // Enabling and disabling do nothing and isEnabled answers true, so whether commit writes
    // depends on visibility alone.
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    struct Button {
        uint32_t value;
        ICheckBox* box;  // a child of the pane
    };
    void onPicked(IEvent*)
    {
        if (loading)
            return;
        Reference<RadioView> self(this);
        setEntry(LABEL_CHANGED);
        if (listeners.count()) {
            fetch();
            listeners.notify();
        }
    }

    uint32_t* valuePointer;
    Reference<IEnum> enumeration;
    bool framed;
    uint32_t current;
    bool loading;
    Reference<IFlowPane> pane;
    Reference<IRadioBand> band;
    vector<Button> buttons;
    Reference<EventListener> bandListener;
    ViewListeners listeners;
};

// ---------------------------------------------------------------------------
// Small-set view

class SmallSetView : public ViewBase {
public:
    // Edits a set of numbers below 32 with one check box per value. In the pair, first holds the
    // bits that are on and second those that are off; after a commit the bit of each such value is
    // set in exactly one of them.
    SmallSetView(string const& name, NumberPair* value, IEnum* e, uint32_t columns, bool alignFirstRow)
        : ViewBase(name), valuePointer(value), enumeration(e), columns(columns), alignFirstRow(alignFirstRow),
          built(false), modified(false), current(0), timer(-1), waiting(false)
    {
        toggle = createListener(this, &SmallSetView::onToggle);
        changed = createListener(this, &SmallSetView::onEnumChanged);
        timerListener = createListener(this, &SmallSetView::onTimer);
    }
    ~SmallSetView() override
    {
        if (timer >= 0)
            removeTimerByID(static_cast<unsigned>(timer));
        stopWaiting();
        // The boxes belong to their rows and can outlive the view, so they must drop its listener.
        for (uint32_t i = 0; i < boxes.size(); ++i)
            boxes[i].box->removeListener(toggle);
    }
    void* value() override { return &current; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        // A label that does not answer to CAST_VIEW_208 is not attached. Edits are still recorded
        // then, as isModified uses the view's own flag.
        if (label && label->cast(CAST_VIEW_208))
            attachLabel(label);
        // The grid stays empty until the first load, because alignedRow looks at the grid's parent
        // and neighbours, which it gets after this method has returned it.
        grid = createGridPane(6, 6, false);
        widget = grid.get();
        return grid;
    }
    void load() override
    {
        if (!grid)
            return;
        Reference<SmallSetView> self(this);
        // Without values there are no boxes to fill yet. If the enumeration has a change source,
        // build has subscribed to it, and onTimer calls load again once there are values.
        if (!built && !build())
            return;
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            boxes[i].box->setChecked(bitOf(valuePointer->first, boxes[i].value));
            boxes[i].box->setForeground(SysColor(COLOR_WINDOWTEXT));
        }
        modified = false;
        setEntry(LABEL_SHOWN);
        recompute();
        listeners.notify();
    }
    void commit() override
    {
        if (!(isEnabled() && isVisible())) {
            load();
            return;
        }
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            uint32_t v = boxes[i].value;
            // Shifting a 32-bit number by 32 or more is undefined, so a value without a place in
            // the masks is passed over.
            if (v >= 32)
                continue;
            // Value 3 gives the bit 8: ticked, it is set in first and cleared in second; unticked,
            // the other way round. Bits of values that have no box keep their state.
            uint32_t bit = 1u << v;
            if (boxes[i].box->isChecked()) {
                valuePointer->first |= bit;
                valuePointer->second &= ~bit;
            } else {
                valuePointer->first &= ~bit;
                valuePointer->second |= bit;
            }
            boxes[i].box->setForeground(SysColor(COLOR_WINDOWTEXT));
        }
        modified = false;
        setEntry(LABEL_SHOWN);
    }
    bool isModified() override { return modified; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    void enable() override
    {
        if (labelState)
            labelState->enable();
        // The boxes are switched on the step from -1 to 0. The count also works before there are
        // boxes, as build applies it to those it makes.
        if (++disables == 0)
            for (uint32_t i = 0; i < boxes.size(); ++i)
                boxes[i].box->setEnabled(true);
    }
    void disable() override
    {
        if (labelState)
            labelState->disable();
        if (disables-- == 0)
            for (uint32_t i = 0; i < boxes.size(); ++i)
                boxes[i].box->setEnabled(false);
    }
    void show() override
    {
        if (shows++ == 0)
            showAll(true);
    }
    void hide() override
    {
        if (--shows == 0)
            showAll(false);
    }
    bool isVisible() override { return grid && grid->isVisible(); }

    // For tests.
    uint32_t rowCount() const { return rows.size(); }

private:
    struct Box {
        uint32_t value;
        ICheckBox* box;  // a child of its row
    };
    static bool bitOf(uint32_t mask, uint32_t bit) { return bit < 32 && (mask & (1u << bit)) != 0; }
    void recompute()
    {
        // Built anew from the boxes instead of flipping one bit, so it cannot drift from what they
        // show: with 0 and 3 ticked it is 1 | 8 = 9.
        current = 0;
        for (uint32_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].value < 32 && boxes[i].box->isChecked())
                current |= 1u << boxes[i].value;
    }
    void showAll(bool on)
    {
        // Showing and hiding may come before createWidget; rows made later look at the count in
        // build.
        if (!grid)
            return;
        grid->setVisible(on);
        for (uint32_t i = 0; i < rows.size(); ++i)
            rows[i]->setVisible(on);
        grid->relayout();
    }
    // False while the enumeration has no values: building waits for it to fill.
    bool build()
    {
        vector<unsigned> values;
        enumeration->values(values);
        if (values.empty()) {
            // The waiting flag prevents a second subscription when load is called again before the
            // values have come.
            if (!waiting)
                if (IEventSource* s = enumeration->changeSource()) {
                    s->addListener(changed);
                    waiting = true;
                }
            return false;
        }
        // Zero columns means one row for everything; the list is not empty here, so perRow cannot
        // be zero. With 3 columns and 7 values, new rows start at 0, 3 and 6, which gives rows of
        // 3, 3 and 1.
        uint32_t perRow = columns == 0 ? values.size() : columns;
        IGridRow* row = nullptr;
        IGridRow* first = nullptr;
        // Aligned with the form: the first row takes its column widths from the grid row
        // of the field just above this one.
        if (alignFirstRow)
            first = alignedRow();
        for (uint32_t i = 0; i < values.size(); ++i) {
            if (i % perRow == 0) {
                // The others take their columns from first: the aligned row if one was found, else
                // the first row made here, which is itself created with null.
                row = createGridRow(first, emToPixels(0.5f), true);
                grid->add(row);
                if (!first)
                    first = row;
                if (shows <= 0)
                    row->setVisible(false);
                rows.push_back(row);
            }
            IWindow* w = createCheckBox(nameOf(enumeration, values[i]));
            row->add(w);
            ICheckBox* box = castTo<ICheckBox>(w, CAST_CHECK_BOX);
            box->addListener(toggle);
            if (disables < 0)
                box->setEnabled(false);
            string tip = enumeration->getValueText(values[i]);
            if (!tip.empty())
                box->setTooltip(tip);
            boxes.push_back(Box{values[i], box});
        }
        // The set of boxes is fixed from here on: later loads only tick them, and changes of the
        // enumeration are no longer listened to.
        built = true;
        stopWaiting();
        grid->relayout();
        return true;
    }
    IGridRow* alignedRow()
    {
        // A missing link in this chain gives null, and build then lets its own first row set the
        // columns.
        IWindow* parent = grid->getParent();
        IFieldPane* form = parent ? castTo<IFieldPane>(parent, CAST_FIELD_PANE) : nullptr;
        IWindow* above = form ? form->previousField(grid) : nullptr;
        IWindow* child = above ? above->getChild(nullptr) : nullptr;
        return child ? castTo<IGridRow>(child, CAST_GRID_ROW) : nullptr;
    }
    void stopWaiting()
    {
        if (!waiting)
            return;
        waiting = false;
        if (IEventSource* s = enumeration->changeSource())
            s->removeListener(changed);
    }
    void onToggle(IEvent* e)
    {
        Reference<SmallSetView> self(this);
        IWidgetEvent* we = dynamic_cast<IWidgetEvent*>(e);
        // The clicked box is found by comparing addresses, so both sides must be IBase pointers.
        // Without a widget event no box turns blue, but the view still counts as modified.
        for (uint32_t i = 0; i < boxes.size(); ++i)
            if (we && static_cast<IBase*>(static_cast<ICheckBox*>(boxes[i].box)) == we->getSource())
                boxes[i].box->setForeground(Color(0, 0, 255));
        modified = true;
        setEntry(LABEL_CHANGED);
        recompute();
        listeners.notify();
    }
    void onEnumChanged(IEvent*)
    {
        // Building removes this listener from the source, so it is left to a timer instead of
        // being done inside the notification.
        if (timer < 0)
            timer = static_cast<int32_t>(addTimer(0, timerListener, nullptr, false));
    }
    void onTimer(IEvent*)
    {
        timer = -1;
        Reference<SmallSetView> self(this);
        // The enumeration may still be empty; the subscription then stays and the next change
        // tries again.
        if (!built && build())
            load();
    }

    NumberPair* valuePointer;
    Reference<IEnum> enumeration;
    uint32_t columns;
    bool alignFirstRow;
    bool built, modified;
    uint32_t current;
    int32_t timer;
    bool waiting;
    Reference<IGridPane> grid;
    vector<IGridRow*> rows;  // children of the grid
    vector<Box> boxes;
    Reference<EventListener> toggle, changed, timerListener;
    ViewListeners listeners;
};

// ---------------------------------------------------------------------------
// Combo-box view

class ComboView : public ViewBase {
public:
    // Edits text that the convertor turns into the field's value, with the enumeration filling the
    // list. valuePointer leads to a string or a uint32_t depending on numeric, and the convertor
    // must fit that type, since nothing here checks it.
    ComboView(string const& name, void* value, bool numeric, IConvertor* convertor, IEnum* e, bool sortByName,
              uint32_t width, bool followEnum)
        : ViewBase(name), valuePointer(value), numeric(numeric), convertor(convertor), enumeration(e),
          sortByName(sortByName), width(width), followEnum(followEnum), number(0), following(false)
    {
        edited = createListener(this, &ComboView::onEdit);
        changed = createListener(this, &ComboView::onEnumChanged);
        destroyed = createListener(this, &ComboView::onComboDestroyed);
    }
    ~ComboView() override
    {
        // A form lets its views go before its children are destroyed: the combo must
        // not tell this view of its going afterwards.
        if (combo && followEnum)
            combo->removeDestroyListener(destroyed);
        stopFollowing();
        detachCombo();
    }
    void* value() override { return numeric ? &number : nullptr; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        Reference<IWindow> own;
        if (!label) {
            own = createLabel();
            label = own;
        }
        attachLabel(label);
        combo = castTo<IComboBox>(createComboBox(enumeration, true), CAST_COMBO_BOX);
        widget = combo.get();
        combo->setKeepValid(false);
        combo->setSorted(sortByName);
        // Zero leaves the combo's width as it is.
        if (width)
            combo->setWidthChars(static_cast<int>(width));
        attachCombo();
        if (followEnum)
            if (IEventSource* s = enumeration->changeSource()) {
                s->addListener(changed);
                following = true;
                // The combo can be destroyed before the view; this ends the subscription then, so
                // that a later change does not load into it.
                combo->addDestroyListener(destroyed);
            }
        if (disables < 0)
            combo->setEnabled(false);
        return combo;
    }
    void load() override
    {
        if (!combo)
            return;
        Reference<ComboView> self(this);
        string text = convertor->format(valuePointer);
        uint32_t state = LABEL_SHOWN;
        // In this mode the text has to be one of the names. With "c" stored and the names "a" and
        // "b", the combo shows "a" and the entry is marked as not a choice, while the field keeps
        // "c" until commit. An empty enumeration leaves the text alone.
        if (followEnum) {
            vector<unsigned> values;
            enumeration->values(values);
            bool named = false;
            string n;
            for (uint32_t i = 0; i < values.size() && !named; ++i)
                named = enumeration->name(values[i], &n) && n == text;
            if (!named && !values.empty()) {
                text = nameOf(enumeration, values[0]);
                state = LABEL_NOT_A_CHOICE;
            }
        }
        // Equal text is not set again. Otherwise the selection is read before setText and put back
        // after it, and the listener is off so that the change does not pass for typing.
        if (combo->getText() != text) {
            detachCombo();
            int start = 0, end = 0;
            combo->getSelection(&start, &end);
            combo->setText(text);
            combo->setSelection(start, end);
            attachCombo();
        }
        // Text that the convertor rejects is marked invalid, which takes precedence over the
        // not-a-choice mark.
        setEntry(convertor->check(combo->getText()) ? state : LABEL_SHOWN_INVALID);
        tellNumber();
    }
    void commit() override
    {
        if (combo && isEnabled() && isVisible()) {
            convertor->parse(valuePointer, combo->getText());
            setEntry(LABEL_SHOWN);
        } else {
            load();
        }
    }
    bool update() override
    {
        // Typed text is kept and true returned; false means that the stored value was loaded
        // again.
        if (entryModified())
            return true;
        load();
        return false;
    }
    void errorText(string& caption, string& text) override
    {
        if (combo)
            combo->requestFocus();
        caption = viewErrorCaption(name);
        text = viewErrorText(name, convertor->describe());
    }

private:
    void attachCombo() { listenToCombo(combo, edited, true); }
    void detachCombo() { listenToCombo(combo, edited, false); }
    void stopFollowing()
    {
        // Called from the destructor and when the combo is destroyed; the flag makes a second call
        // do nothing.
        if (!following)
            return;
        following = false;
        if (IEventSource* s = enumeration->changeSource())
            s->removeListener(changed);
    }
    // The numeric form tells its listeners the number being shown or typed.
    void tellNumber()
    {
        if (!numeric || !listeners.count())
            return;
        // The number goes into the view's own copy, so listeners can follow the typing while the
        // field waits for commit.
        convertor->parse(&number, combo->getText());
        listeners.notify();
    }
    void onEdit(IEvent*)
    {
        if (!combo || !combo->isShown())
            return;
        Reference<ComboView> self(this);
        setEntry(convertor->check(combo->getText()) ? LABEL_CHANGED : LABEL_CHANGED_INVALID);
        tellNumber();
    }
    void onEnumChanged(IEvent*)
    {
        // An entry the user has touched is kept; otherwise the text is loaded again, as the names
        // it was checked against may have changed.
        if (labelState && !labelState->isUntouched(index))
            return;
        Reference<ComboView> self(this);
        load();
    }
    void onComboDestroyed(IEvent*) { stopFollowing(); }

    void* valuePointer;
    bool numeric;
    Reference<IConvertor> convertor;
    Reference<IEnum> enumeration;
    bool sortByName;
    uint32_t width;
    bool followEnum;
    uint32_t number;
    bool following;
    Reference<IComboBox> combo;
    Reference<EventListener> edited, changed, destroyed;
    ViewListeners listeners;
};

// ---------------------------------------------------------------------------
// Link view

class LinkView : public ViewBase {
public:
    // Shows the name of a value as a link to the object behind it. The field is never written
    // here: commit is empty and isEnabled answers false.
    LinkView(string const& name, uint32_t* value, IEnum* e)
        : ViewBase(name), valuePointer(value), enumeration(e), names(enumConvertor(e, 0, false))
    {
        click = createListener(this, &LinkView::onClick);
        changed = createListener(this, &LinkView::onEnumChanged);
        if (IEventSource* s = enumeration->changeSource())
            s->addListener(changed);
    }
    ~LinkView() override
    {
        if (IEventSource* s = enumeration->changeSource())
            s->removeListener(changed);
        // The link can outlive the view on its form and still be clicked.
        if (link)
            link->setListener(nullptr);
    }
    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        Reference<IWindow> own;
        if (!label) {
            own = createLabel();
            label = own;
        }
        attachLabel(label);
        link = new LinkLabel(string());
        link->setListener(click);
        widget = link.get();
        return link;
    }
    void load() override
    {
        if (!link)
            return;
        string text = names->format(valuePointer);
        // An unchanged name returns early and spares the form a new layout.
        if (text == link->getText())
            return;
        link->setText(text);
        // The link was laid out with its first (empty) text: it asks for room now.
        link->relayout();
    }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return false; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    bool isVisible() override
    {
        // The label decides on visibility when there is one; the link is asked just without it.
        IWindow* l = labelWindow();
        return l ? l->isVisible() : (link && link->isVisible());
    }

private:
    // Only an object map knows the objects behind its values.
    void onClick(IEvent*)
    {
        ObjectMap* map = castTo<ObjectMap>(enumeration.get(), CAST_OBJECT_MAP);
        if (!map)
            return;
        // The object is looked up at the click, so the link opens what the field holds now, even
        // if that changed after the last load. A value without an object opens nothing.
        IObject* object = map->findObject(*valuePointer);
        if (object)
            openWindow(static_cast<IWindowProducer*>(object), nullptr);
    }
    void onEnumChanged(IEvent*)
    {
        // The constructor has subscribed before there is a link, so this can come early; load then
        // returns at once. Later it brings a changed name into the link.
        Reference<LinkView> self(this);
        load();
    }

    uint32_t* valuePointer;
    Reference<IEnum> enumeration;
    Reference<IConvertor> names;
    Reference<LinkLabel> link;
    Reference<EventListener> click, changed;
};

}  // namespace

// In the text form value() is null and tellNumber returns at once, so listeners are not told of
// edits.
IView* comboView(string const& name, string* value, IConvertor* convertor, IEnum* enumeration, bool sortByName,
                 uint32_t width, bool followEnum)
{
    return new ComboView(name, value, false, convertor, enumeration, sortByName, width, followEnum);
}

// Here the convertor must read and write a uint32_t, both in the field and in the copy given to
// listeners.
IView* comboView(string const& name, uint32_t* value, IConvertor* convertor, IEnum* enumeration, bool sortByName,
                 uint32_t width, bool followEnum)
{
    return new ComboView(name, value, true, convertor, enumeration, sortByName, width, followEnum);
}

IView* linkView(string const& name, uint32_t* value, IEnum* enumeration)
{
    return new LinkView(name, value, enumeration);
}

// With noFallback an unknown stored value is marked invalid; without it the first entry is shown
// in its place.
IView* enumView(string const& name, uint32_t* value, IEnum* enumeration, bool sortByName, bool noFallback)
{
    return new EnumView(name, value, enumeration, sortByName, noFallback);
}

// With framed, createWidget normally returns null, because the frame made as the label already
// contains the buttons.
IView* radioView(string const& name, uint32_t* value, IEnum* enumeration, bool framed)
{
    return new RadioView(name, value, enumeration, framed);
}

IView* smallSetView(string const& name, NumberPair* value, IEnum* enumeration, bool, uint32_t columns,
                    bool alignFirstRow)
{
    return new SmallSetView(name, value, enumeration, columns, alignFirstRow);
}
