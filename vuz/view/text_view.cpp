/*
 * Couples a value in memory to a text edit: load() formats the value into the edit, onEdit()
 * judges what is typed, and commit() parses the text back. The label state set through setEntry()
 * carries the result, shown or changed, valid or invalid. Live, masked and secret views derive
 * from TextView and replace single hooks such as createEdit(), formatValue() or afterEdit(). The
 * "Hide" box view and the framed view instead hold an inner view and forward to it. Before
 * createWidget() there is no edit, and TextView's load() and commit() then return without doing
 * anything.
 */
#include "vuz/view/text_view.h"

#include "vuz/gdi/font.h"

#include "api/connection/login_info.h"
#include "vuz/convertor/text.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/view/display_view.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/label.h"

TextView::TextView(string const& name, void* value, IConvertor* convertor, uint32_t width, uint32_t lines)
    : ViewBase(name), valuePointer(value), convertor(convertor), width(width), lines(lines)
{
    editListener = createListener(this, &TextView::onEdit);
    // convertorListener stays empty when the convertor has no change source. The destructor takes
    // that as the sign that there is nothing to remove.
    if (IEventSource* source = convertor ? convertor->changeSource() : nullptr) {
        convertorListener = createListener(this, &TextView::onConvertorChange);
        source->addListener(convertorListener);
    }
}

TextView::~TextView()
{
    if (convertorListener)
        if (IEventSource* source = convertor->changeSource())
            source->removeListener(convertorListener);
    // The edit is reference counted and may outlive this view inside a pane, so both of its ways
    // back to the view have to be cut here.
    if (edit) {
        edit->removeChangeListener(editListener);
        edit->setHintSource(nullptr);
    }
}

IWindow* TextView::createLabel()
{
    return createViewLabel(name);
}

ITextEdit* TextView::createEdit(bool multiLine)
{
    return castTo<ITextEdit>(createTextEdit(multiLine, false, false), CAST_TEXT_EDIT);
}

IWindow* TextView::createWidget(IWindow* label)
{
    attachLabel(label);
    // One line gives a single-line edit, two or more a multi-line one. createEdit() is virtual and
    // runs before the edit member is set, so an override must work on the pointer it gets.
    edit = createEdit(lines > 1);
    widget = edit.get();
    edit->setHintSource(this);
    // A width of 0 leaves the edit at its own default width.
    if (width)
        edit->setWidthChars(static_cast<int>(width));
    edit->setHeightLines(static_cast<int>(lines));
    edit->addChangeListener(editListener);
    // The view may have been disabled before it had a widget; that state is applied now.
    if (disables < 0)
        edit->setEnabled(false);
    return edit;
}

void TextView::formatValue(string& out)
{
    out = convertor->format(valuePointer);
}

void TextView::parseText(string const& text)
{
    convertor->parse(valuePointer, text);
}

void TextView::hint(string& out)
{
    // Worked out from the text as typed, not from the stored value, and empty until the edit
    // exists.
    out = edit ? convertor->hint(edit->getText()) : string();
}

string TextView::hint()
{
    string out;
    hint(out);
    return out;
}

void TextView::afterEdit()
{}

void TextView::setEditTextQuietly(string const& text)
{
    // With the listener in place, setText() would run onEdit() and mark a freshly loaded value as
    // changed by the user.
    edit->removeChangeListener(editListener);
    // Just the widget is switched on for the moment; the disables count stays as it is, so
    // isEnabled() gives the same answer throughout.
    bool disabled = disables < 0;
    if (disabled)
        edit->setEnabled(true);
    edit->setText(text);
    if (disabled)
        edit->setEnabled(false);
    edit->addChangeListener(editListener);
}

void TextView::load()
{
    if (!edit)
        return;
    string text;
    formatValue(text);
    // An edit that already shows the right text is not touched. The label state below is set in
    // either case, which clears an earlier "changed" mark.
    if (text != edit->getText())
        setEditTextQuietly(text);
    setEntry(convertor->check(edit->getText()) ? LABEL_SHOWN : LABEL_SHOWN_INVALID);
}

void TextView::commit()
{
    if (!edit)
        return;
    // A disabled or hidden view must not write to the value, so its text is thrown away and
    // reloaded from the value. The other branch parses without calling check(), so the caller has
    // to settle beforehand that the text is acceptable.
    if (isEnabled() && isVisible()) {
        parseText(edit->getText());
        setEntry(LABEL_SHOWN);
    } else {
        load();
    }
}

// Also moves the focus to the edit, so call it when the error is about to be shown. With the name
// "Port" and a convertor that describes itself as "number", the texts are "Wrong Port" and "Error
// in Port - number expected!".
void TextView::errorText(string& caption, string& text)
{
    if (edit)
        edit->requestFocus();
    caption = viewErrorCaption(name);
    text = viewErrorText(name, convertor->describe());
}

void TextView::onEdit(IEvent*)
{
    if (!isEnabled())
        return;
    // afterEdit() can notify outside listeners, and one of them may drop the last other reference
    // to this view. This reference keeps it alive until the method ends.
    Reference<TextView> self(this);
    setEntry(convertor->check(edit->getText()) ? LABEL_CHANGED : LABEL_CHANGED_INVALID);
    afterEdit();
}

// The text is the same but the convertor's rules have changed, so it is judged again. An
// unmodified text moves between LABEL_SHOWN and LABEL_SHOWN_INVALID. An empty text keeps its state
// and does not reach afterEdit().
void TextView::onConvertorChange(IEvent*)
{
    if (!edit)
        return;
    string text = edit->getText();
    if (text.size() == 0)
        return;
    bool modified = isModified();
    if (convertor->check(text))
        setEntry(modified ? LABEL_CHANGED : LABEL_SHOWN);
    else
        setEntry(modified ? LABEL_CHANGED : LABEL_SHOWN_INVALID);
    afterEdit();
}

IView* textView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                unsigned int lines)
{
    return new TextView(name, value, convertor, width, lines);
}

namespace {

// Lets others watch the text while it is typed: value() points to the copy, not to the stored
// value, which still changes only on commit(). The copy is refreshed before the listeners run, so
// they read the new text.
class LiveTextView : public TextView {
public:
    LiveTextView(string const& name, void* value, IConvertor* convertor, uint32_t width)
        : TextView(name, value, convertor, width, 1)
    {}
    void* value() override { return &copy; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    void fetch() override
    {
        if (edit)
            copy = edit->getText();
    }
    void load() override
    {
        TextView::load();
        fetch();
        // load() replaces the text quietly, so onEdit() and afterEdit() do not run and the
        // listeners have to be told here. They are told even if the text stayed the same.
        listeners.notify();
    }
    void afterEdit() override
    {
        fetch();
        listeners.notify();
    }

private:
    string copy;
    ViewListeners listeners;
};

// The mask belongs to the edit alone. Formatting, checking and parsing stay those of TextView and
// work on the real text.
class MaskedTextView : public TextView {
public:
    MaskedTextView(string const& name, string* value)
        : TextView(name, value, textConvertor(0, 0xFFFFFFFFu, false), 0, 1)
    {}
    ITextEdit* createEdit(bool multiLine) override
    {
        ITextEdit* e = TextView::createEdit(multiLine);
        e->setPasswordChar('*');
        return e;
    }
};

// The convertor only checks and describes: the text is the secret itself.
class SecretTextView : public TextView {
public:
    SecretTextView(string const& name, string* value, IConvertor* convertor, bool readOnly, IValue* hide)
        : TextView(name, value, convertor, 0, 1), readOnly(readOnly), hideSwitch(hide)
    {
        switchListener = createListener(this, &SecretTextView::onSwitch);
        if (hideSwitch)
            hideSwitch->addListener(switchListener);
    }
    // The destroy listener and the switch listener both call into this object, so both are taken
    // off before it goes.
    ~SecretTextView() override
    {
        if (edit && gone)
            edit->removeDestroyListener(gone);
        dropSwitch();
    }
    ITextEdit* createEdit(bool multiLine) override
    {
        ITextEdit* e = TextView::createEdit(multiLine);
        if (readOnly)
            e->setEditable(false);
        // Sets the first state of the mask; later changes arrive through onSwitch(), which uses
        // the edit member that is not yet set at this point.
        if (hiding())
            e->setPasswordChar('*');
        gone = createListener(this, &SecretTextView::onEditGone);
        e->addDestroyListener(gone);
        return e;
    }
    void formatValue(string& out) override { out = *static_cast<string*>(valuePointer); }
    void parseText(string const& text) override
    {
        string* s = static_cast<string*>(valuePointer);
        if (*s != text)
            *s = text;
    }

private:
    // Expects the switch's value() to point to a bool, as HideSwitch provides. No switch or a null
    // value means the text is shown.
    bool hiding()
    {
        bool* b = hideSwitch ? static_cast<bool*>(hideSwitch->value()) : nullptr;
        return b && *b;
    }
    void onSwitch(IEvent*)
    {
        if (edit)
            edit->setPasswordChar(hiding() ? '*' : 0);
    }
    // Once the edit is destroyed, a toggle of the box must no longer reach it through onSwitch().
    void onEditGone(IEvent*) { dropSwitch(); }
    void dropSwitch()
    {
        if (hideSwitch)
            hideSwitch->removeListener(switchListener);
        // Cleared so that a second call does nothing: the destructor calls this again after
        // onEditGone() may already have done so.
        hideSwitch = nullptr;
    }

    bool readOnly;
    Reference<EventListener> gone;
    Reference<IValue> hideSwitch;
    Reference<EventListener> switchListener;
};

// The "Hide" box as a boolean value.
class HideSwitch : public IValue {
public:
    explicit HideSwitch(ICheckBox* box) : box(box), state(box->isChecked())
    {
        toggle = createListener(this, &HideSwitch::onToggle);
        box->addListener(toggle);
    }
    ~HideSwitch() override { box->removeListener(toggle); }
    void* value() override { return &state; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    // Ticks the box when the policy forces hidden passwords.
    void setChecked(bool checked)
    {
        if (policyForcesHiddenPasswords())
            checked = true;
        box->setChecked(checked);
        // Called directly so that the state and the listeners follow whether or not the box
        // reports a change made by code.
        onToggle(nullptr);
    }

private:
    void onToggle(IEvent*)
    {
        // Undoes an untick while the policy is in force. The state is then read back from the box
        // and stored before notify(), because SecretTextView reads it through value() during that
        // call.
        if (policyForcesHiddenPasswords() && !box->isChecked())
            box->setChecked(true);
        state = box->isChecked();
        listeners.notify();
    }

    Reference<ICheckBox> box;
    bool state;
    ViewListeners listeners;
    Reference<EventListener> toggle;
};

// Passes every view operation on to the inner view.
class ForwardingView : public IView {
public:
    // The inner view's parts (its text edit, its window) are this view's.
    void* cast(unsigned id) override { return inner ? inner->cast(id) : nullptr; }
    // From here on the calls need an inner view; cast() above is the one that copes without it.
    IWindow* createLabel() override { return inner->createLabel(); }
    IWindow* createWidget(IWindow* label) override { return inner->createWidget(label); }
    void* value() override { return inner->value(); }
    void addListener(EventListener* l) override { inner->addListener(l); }
    void removeListener(EventListener* l) override { inner->removeListener(l); }
    void load() override { inner->load(); }
    void commit() override { inner->commit(); }
    bool update() override { return inner->update(); }
    void fetch() override { inner->fetch(); }
    bool isModified() override { return inner->isModified(); }
    void enable() override { inner->enable(); }
    void disable() override { inner->disable(); }
    bool isEnabled() override { return inner->isEnabled(); }
    void show() override { inner->show(); }
    void hide() override { inner->hide(); }
    bool isVisible() override { return inner->isVisible(); }
    bool isValid() override { return inner->isValid(); }
    void errorText(string& caption, string& text) override { inner->errorText(caption, text); }
    bool startResolve(EventListener* done) override { return inner->startResolve(done); }
    void cancelResolve() override { inner->cancelResolve(); }

protected:
    Reference<IView> inner;
};

// The box, the switch and the inner view are made by whichever of createLabel() and createWidget()
// comes first, so one of them must run before load(), commit() or the other forwarded calls. The
// view counts as shown at the start, with shows at 1.
class HideSecretView : public ForwardingView, public IPersistent {
public:
    HideSecretView(string const& name, string* value, IConvertor* convertor)
        : name(name), secret(value), convertor(convertor), shows(1)
    {}
    void* cast(unsigned id) override
    {
        if (id == CAST_CHECK_BOX)
            return box.get();
        if (id == CAST_PERSISTENT)
            return static_cast<IPersistent*>(this);
        // Other ids do not go on to the inner view, so the secret's text edit cannot be reached
        // through this view's cast().
        return nullptr;
    }
    IWindow* createLabel() override
    {
        makeInner();
        return inner->createLabel();
    }
    IWindow* createWidget(IWindow* label) override
    {
        makeInner();
        IWindow* w = inner->createWidget(label);
        ITextEdit* e = castTo<ITextEdit>(w, CAST_TEXT_EDIT);
        if (e)
            e->setWidthChars(15);
        pane = createFlowPane(12, false, false);
        if (w)
            pane->add(w);
        pane->add(box);
        // Catches up with hide() calls that came before the pane existed.
        if (shows <= 0)
            pane->setVisible(false);
        return pane;
    }
    void show() override
    {
        // The pane is visible while the count is above 0. After two hide() calls the count goes
        // from 1 to -1; the first show() brings it to 0 and changes nothing, the second finds 0
        // and shows the pane. The inner view gets the same calls, which keeps it in step.
        if (shows++ == 0 && pane)
            pane->setVisible(true);
        ForwardingView::show();
    }
    void hide() override
    {
        if (--shows == 0 && pane)
            pane->setVisible(false);
        ForwardingView::hide();
    }
    bool isVisible() override { return pane && pane->isVisible(); }
    // What the window's settings record remembers of the box: restored only from a
    // 4-byte entry; a forced policy keeps it ticked whatever was stored.
    void restoreHidden(bool hidden)
    {
        if (hideSwitch)
            hideSwitch->setChecked(hidden);
    }
    bool isHiding() { return box && box->isChecked(); }
    // The window's settings record keeps the box per view, under the view's name.
    void load(IMessage* record) override
    {
        unsigned hidden = 0;
        if (record && unpackData(record->get(name), hidden))
            restoreHidden(hidden != 0);
    }
    void save(IMessage* record, unsigned) override
    {
        // A hidden view writes nothing, so an entry already in the record is left as it was.
        if (record && box && shows > 0)
            record->set(name, packData(box->isChecked() ? 1u : 0u));
    }
    // Needed because load(IMessage*) in this class hides the inherited load() without arguments
    // from name lookup.
    void load() override { ForwardingView::load(); }

private:
    void makeInner()
    {
        if (inner)
            return;
        box = castTo<ICheckBox>(createCheckBox(string("Hide")), CAST_CHECK_BOX);
        // The secret starts out masked. The tick must come before HideSwitch is built, since that
        // reads its first state from the box, and the switch must exist before SecretTextView,
        // which subscribes to it.
        box->setChecked(true);
        if (policyForcesHiddenPasswords())
            box->setEnabled(false);
        hideSwitch = new HideSwitch(box);
        inner = new SecretTextView(name, secret, convertor, false, hideSwitch);
    }

    string name;
    string* secret;
    Reference<IConvertor> convertor;
    Reference<ICheckBox> box;
    Reference<HideSwitch> hideSwitch;
    Reference<IWindow> pane;
    int32_t shows;
};

// Puts label and editor into one pane: createLabel() builds both, and createWidget() just returns
// the marker that tells the form to use the label as a whole row. createLabel() therefore has to
// be called, or the inner widget is never made.
class FramedTextView : public ForwardingView {
public:
    FramedTextView(string const& name, string* value, bool editable, unsigned width = 20, unsigned lines = 10,
                   IFont* font = nullptr)
        : name(name), font(font)
    {
        IConvertor* c = textConvertor(0, 0xFFFFFFFFu, false);
        if (editable)
            inner = textView(name, value, c, width, lines);
        else
            inner = widgetView(name, value, c, width, lines, false);
    }
    IWindow* createLabel() override
    {
        string text(name);
        text += ":";
        // A label on top of the widget, in a surrounded pane.
        ISurroundedPane* pane = createSurroundedPane(6, 0);
        IWindow* label = ::createLabel(text, true);
        pane->setTop(label);
        IWindow* w = inner->createWidget(label);
        // VIEW_WHOLE_ROW is a marker with the value 4 and not a window, so it must never be added
        // to a pane.
        if (w && w != VIEW_WHOLE_ROW)
            pane->setCenter(w);
        if (ITextEdit* e = font ? castTo<ITextEdit>(inner.get(), CAST_TEXT_EDIT) : nullptr)
            e->setFont(font);
        return pane;
    }
    IWindow* createWidget(IWindow*) override { return VIEW_WHOLE_ROW; }

private:
    string name;
    Reference<IFont> font;
};

}  // namespace

IView* packetView(string const& name, string* value)
{
    // Room for a dump of 16 bytes a line with its offset and text columns, in a fixed
    // font so that the columns line up.
    return new FramedTextView(name, value, false, 73, 20, getAnsiFixedFont());
}

IView* liveTextView(string const& name, void* value, IConvertor* convertor, unsigned int width)
{
    return new LiveTextView(name, value, convertor, width);
}

IView* maskedTextView(string const& name, string* value)
{
    return new MaskedTextView(name, value);
}

IView* secretTextView(string const& name, string* value, IConvertor* convertor, bool readOnly, IValue* hide)
{
    return new SecretTextView(name, value, convertor, readOnly, hide);
}

IView* hideSecretView(string const& name, string* value, IConvertor* convertor)
{
    return new HideSecretView(name, value, convertor);
}

IView* framedTextView(string const& name, string* value, bool editable)
{
    return new FramedTextView(name, value, editable);
}

bool policyForcesHiddenPasswords()
{
    LoginInfo* login = getLogin();
    // With nobody logged in nothing is forced. The policy is read afresh on each call: 0x4001 &
    // 0x4000 leaves 0x4000 and gives true, 0x3FFF & 0x4000 leaves 0 and gives false.
    return login && (login->getPolicy() & POLICY_HIDE_PASSWORDS) != 0;
}
