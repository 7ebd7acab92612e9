/*
 * Lets a value either carry its own entry or stand at its default, by putting another view's
 * editor on a two-card deck. Card 0 stands for the default and has a button to provide a value;
 * card 1 holds the inner editor and a button to go back. A mode flag says which card is up: load
 * takes it from isProvided, the buttons and keys flip it through provide and setToDefault, and
 * commit hands it to setProvided before the inner view commits. Two subclasses decide where that
 * state is kept, in a presence byte or in the value itself as judged by a convertor. A load has to
 * follow createWidget, which starts on the editor card whatever the value says.
 */
#include "vuz/view/default_value_view.h"

#include <windows.h>

#include "vuz/gdi/icon.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/view/ip_address_view.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/compact_buttons.h"
#include "vuz/widget/label.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window_event.h"

namespace {

// The first call loads all four icons, and later calls only index the array. The id must lie in
// 325 to 328, since it is not checked: 327 gives index 2.
IIcon* sharedIcon(int id)
{
    static IIcon* icons[4];
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        int const ids[4] = {325, 326, 327, 328};
        for (int i = 0; i < 4; ++i)
            icons[i] = loadViewIcon(ids[i]);
    }
    return icons[id - 325];
}

// The first text edit or combo box among a widget and its children.
IWindow* findFocusWindow(IWindow* w)
{
    if (!w)
        return nullptr;
    if (castTo<ITextEdit>(w, CAST_TEXT_EDIT) || castTo<IComboBox>(w, CAST_COMBO_BOX))
        return w;
    // Only direct children are searched, so an edit nested deeper is not found and the result is
    // null.
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (castTo<ITextEdit>(c, CAST_TEXT_EDIT) || castTo<IComboBox>(c, CAST_COMBO_BOX))
            return c;
    return nullptr;
}

class DefaultValueView : public ViewBase {
public:
    DefaultValueView(string const& name, IView* inner, string const& extraText, void* defaultSource,
                     IConvertor* defaultConvertor)
        : ViewBase(name), mode(false), inner(inner), extraText(extraText), defaultSource(defaultSource),
          defaultConvertor(defaultConvertor)
    {
        // Each listener is kept in a field because the destructor must pass the same object to the
        // remove calls.
        provideListener = createListener(this, &DefaultValueView::onProvide);
        defaultListener = createListener(this, &DefaultValueView::onSetDefault);
        charListener = createListener(this, &DefaultValueView::onChar);
        keyListener = createListener(this, &DefaultValueView::onKey);
        editCharListener = createListener(this, &DefaultValueView::onEditChar);
        editKeyListener = createListener(this, &DefaultValueView::onEditKey);
    }
    ~DefaultValueView() override
    {
        if (ITextEdit* e = castTo<ITextEdit>(focusWindow.get(), CAST_TEXT_EDIT)) {
            e->removeCharListener(editCharListener);
            e->removeKeyListener(editKeyListener);
        }
        if (defaultBox) {
            defaultBox->setClickListener(nullptr);
            defaultBox->setCharListener(nullptr);
            defaultBox->setKeyListener(nullptr);
        }
        // The buttons can outlive the view on its form and still be pressed.
        if (ICompactButtons* b = castButtons(editorButtons))
            b->removeListener(0, defaultListener);
        if (ICompactButtons* b = castButtons(defaultButtons))
            b->removeListener(0, provideListener);
    }

    // Reads the stored state, while mode holds the state on screen. The two can differ until
    // commit or load brings them together.
    virtual bool isProvided() = 0;
    virtual void setProvided(bool provided) = 0;
    // Called by switchTo after mode and card have changed but before the inner view loads, so a
    // subclass can put the value in the state the inner view should find.
    virtual void prepare(bool provided) = 0;

    void* value() override { return inner->value(); }
    void addListener(EventListener* l) override
    {
        // Registered in both places because edits are announced by the inner view and mode changes
        // by this one. Removal has to undo both.
        inner->addListener(l);
        listeners.add(l);
    }
    void removeListener(EventListener* l) override
    {
        inner->removeListener(l);
        listeners.remove(l);
    }
    IWindow* createLabel() override
    {
        if (name.size() == 0)
            return inner->createLabel();
        return createViewLabel(name);
    }
    IWindow* createWidget(IWindow* label) override
    {
        attachLabel(label);
        deck = createDeckPane();
        widget = deck.get();
        IFlowPane* defaultCard = createFlowPane(1, true, false);
        IFlowPane* editorCard = createFlowPane(1, true, false);
        deck->add(defaultCard);
        deck->add(editorCard);
        // The order of the add calls fixes the card numbers that switchTo relies on: 0 for
        // default, 1 for editor.
        deck->select(1);
        IWindow* editor = inner->createWidget(label);
        // The whole-row marker is not a real widget and must not reach the card. It is treated as
        // no editor, so no default box or focus window is made either.
        if (editor == VIEW_WHOLE_ROW)
            editor = nullptr;
        if (editor)
            editorCard->add(editor);
        // The leading space sets the text off from the editor: "mm" becomes " mm".
        if (extraText.size()) {
            string t(" ");
            t += extraText;
            editorCard->add(::createLabel(t, true));
        }
        ICompactButtons* toDefault = castButtons(createCompactButtons(sharedIcon(326), sharedIcon(328), 1));
        toDefault->setButtonTooltip(0, string("Set to default"));
        toDefault->addListener(0, defaultListener);
        editorCard->add(toDefault);
        editorButtons = toDefault;
        if (editor) {
            IWindow* box = createStaticBox(string(), 0);
            defaultBox = dynamic_cast<IStaticBox*>(box);
            box->setForeground(SysColor(COLOR_3DDKSHADOW));
            defaultBox->setClickListener(provideListener);
            defaultBox->setCharListener(charListener);
            defaultBox->setKeyListener(keyListener);
            defaultCard->add(box);
        }
        ICompactButtons* provide = castButtons(createCompactButtons(sharedIcon(325), sharedIcon(327), 1));
        provide->setButtonTooltip(0, string("Provide new value"));
        provide->addListener(0, provideListener);
        defaultCard->add(provide);
        defaultButtons = provide;
        focusWindow = findFocusWindow(editor);
        if (ITextEdit* e = castTo<ITextEdit>(focusWindow.get(), CAST_TEXT_EDIT)) {
            e->addCharListener(editCharListener);
            e->addKeyListener(editKeyListener);
        }
        // Matches the card selected above. If the value is not provided, the next load sees false
        // against true and switches to card 0.
        mode = true;
        return deck;
    }
    void load() override
    {
        // Holds the view alive to the end of the call, as a listener told below may drop the last
        // outside reference.
        Reference<DefaultValueView> self(this);
        bool p = isProvided();
        // switchTo already deals with the inner view, so a separate inner load is needed only when
        // the mode stays provided. When it stays at default, the inner view is left alone.
        if (p != mode)
            switchTo(p);
        else if (p)
            inner->load();
        if (defaultConvertor && defaultBox)
            defaultBox->setText(mode ? string() : defaultConvertor->format(defaultSource));
        setEntry(LABEL_SHOWN);
        listeners.notify();
    }
    void commit() override
    {
        // An enabled but hidden view writes nothing and just reloads from the stored value.
        if (isEnabled() && shows > 0) {
            // In default mode the inner view is not committed, so text left in the hidden editor
            // does not reach the value.
            setProvided(mode);
            if (mode)
                inner->commit();
            setEntry(LABEL_SHOWN);
        } else {
            // Kept on purpose: a disabled optional value goes back to its default.
            if (!isEnabled())
                setProvided(false);
            load();
        }
    }
    bool isModified() override { return entryModified() || inner->isModified(); }
    // Bad input on the hidden editor card does not count in default mode.
    bool isValid() override { return !mode || inner->isValid(); }
    bool startResolve(EventListener* done) override { return mode && inner->startResolve(done); }
    void cancelResolve() override { inner->cancelResolve(); }
    void errorText(string& caption, string& text) override { inner->errorText(caption, text); }
    void enable() override
    {
        if (labelState)
            labelState->enable();
        inner->enable();
        // The counter runs downwards from 0. Two disable calls take it to -1 and -2, and of two
        // enable calls only the second, back to 0, turns the controls on again.
        if (++disables == 0)
            setControlsEnabled(true);
        listeners.notify();
    }
    void disable() override
    {
        if (labelState)
            labelState->disable();
        inner->disable();
        if (disables-- == 0)
            setControlsEnabled(false);
        listeners.notify();
    }
    void show() override
    {
        // Only the first show and the last hide reach the inner view, label and deck, unlike
        // enable and disable, which are passed on every time.
        if (shows++ == 0) {
            inner->show();
            if (IWindow* l = labelWindow())
                l->setVisible(true);
            if (deck)
                deck->setVisible(true);
        }
        listeners.notify();
    }
    void hide() override
    {
        if (--shows == 0) {
            inner->hide();
            if (IWindow* l = labelWindow())
                l->setVisible(false);
            if (deck)
                deck->setVisible(false);
        }
        listeners.notify();
    }
    bool isVisible() override { return deck && deck->isVisible(); }
    bool isInProvidedMode() const { return mode; }
    // What the buttons do, for callers and tests.
    void provide()
    {
        // Refuses while disabled, so a click or key on the default card cannot switch the mode
        // then.
        if (!isEnabled())
            return;
        Reference<DefaultValueView> self(this);
        switchTo(true);
        setEntry(LABEL_CHANGED);
        if (focusWindow)
            focusWindow->requestFocus();
        else if (deck)
            deck->requestFocus();
        listeners.notify();
    }
    void setToDefault()
    {
        Reference<DefaultValueView> self(this);
        switchTo(false);
        setEntry(LABEL_CHANGED);
        if (deck)
            deck->requestFocus();
        listeners.notify();
    }

protected:
    // True while card 1, the editor, is up. Change it through switchTo so that card and inner view
    // follow.
    bool mode;
    Reference<IView> inner;

private:
    static ICompactButtons* castButtons(IWindow* w) { return dynamic_cast<ICompactButtons*>(w); }
    void switchTo(bool m)
    {
        mode = m;
        if (deck)
            deck->select(m ? 1 : 0);
        // Must come before the inner load: the convertor variant writes the default into the value
        // here, and an inner view over that same value then shows it.
        prepare(m);
        if (m) {
            if (inner->isModified())
                inner->fetch();
            else
                inner->load();
        } else if (!inner->isValid()) {
            // Replaces invalid input with the stored value, so that it is not waiting on the
            // editor card at the next switch.
            inner->load();
        }
    }
    void setControlsEnabled(bool on)
    {
        if (defaultBox)
            defaultBox->setEnabled(on);
        if (defaultButtons)
            defaultButtons->setEnabled(on);
        if (editorButtons)
            editorButtons->setEnabled(on);
    }
    void onProvide(IEvent*) { provide(); }
    void onSetDefault(IEvent*) { setToDefault(); }
    // Insert arrives as a key and not as a character. The two must stay apart, because VK_INSERT
    // is 45, which is also the character code of '-'.
    void onKey(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        if (m && m->getWParam() == VK_INSERT)
            provide();
    }
    void onChar(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        // Backspace (8) has nothing to erase here. The enabled test is needed too: provide would
        // do nothing, the focus would stay put, and the character would be posted back to the same
        // window.
        if (!m || m->getWParam() == 8 || !isEnabled())
            return;
        provide();
        // Passes the first typed character on to the window that provide has just focused. Typing
        // 7 opens the editor and enters 7, while a space only opens it.
        if (m->getWParam() != ' ')
            if (HWND focus = GetFocus())
                PostMessageA(focus, WM_CHAR, static_cast<WPARAM>(m->getWParam()), 0);
    }
    // False when there is no focus window, so the erase keys do nothing then.
    bool editorEmpty() { return focusWindow && focusWindow->getText().size() == 0; }
    void onEditChar(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        if (m && m->getWParam() == 8 && editorEmpty())
            setToDefault();
    }
    // Delete makes no character message, hence a second handler. VK_DELETE is 46, the code of '.',
    // so testing it in onEditChar would take a typed full stop for Delete.
    void onEditKey(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        if (m && m->getWParam() == VK_DELETE && editorEmpty())
            setToDefault();
    }

    string extraText;
    void* defaultSource;
    Reference<IConvertor> defaultConvertor;
    Reference<IDeckPane> deck;
    // A part of the deck, held so that the way out can still reach it when the form's
    // window (and with it the deck's children) went first.
    Reference<IStaticBox> defaultBox;
    // focusWindow stays null when the editor has no edit or combo box within reach; provide then
    // focuses the deck.
    Reference<IWindow> defaultButtons, editorButtons, focusWindow;
    Reference<EventListener> provideListener, defaultListener, charListener, keyListener;
    Reference<EventListener> editCharListener, editKeyListener;
    ViewListeners listeners;
};

// Keeps the state in one byte beside the value. The same pointer serves as the source from which
// the default text is formatted.
class PresenceDefaultView : public DefaultValueView {
public:
    PresenceDefaultView(unsigned char* presence, string const& name, IView* inner, string const& extraText,
                        IConvertor* presenceConvertor)
        : DefaultValueView(name, inner, extraText, presence, presenceConvertor), presence(presence)
    {}
    void* cast(unsigned id) override
    {
        if (id == CAST_VIEW_211)
            return presence;
        return nullptr;
    }
    // Only 1 counts as provided; a byte of 2, say, reads as default. Commit writes back 1 or 0.
    bool isProvided() override { return *presence == 1; }
    void setProvided(bool p) override { *presence = p ? 1 : 0; }
    // Nothing to prepare: the byte stays unchanged until commit.
    void prepare(bool) override {}

private:
    unsigned char* presence;
};

// Keeps the state in the value itself, as told by the convertor's isSet. No default source or
// convertor goes to the base, so load puts no text in the default box.
class ConvertorDefaultView : public DefaultValueView {
public:
    ConvertorDefaultView(string const& name, void* value, IConvertor* convertor, IView* inner)
        : DefaultValueView(name, inner, string(), nullptr, nullptr), valuePointer(value), convertor(convertor)
    {
        // A convertor without a change source is allowed; the view then has no change listener.
        if (IEventSource* s = convertor->changeSource()) {
            changeListener = createListener(this, &ConvertorDefaultView::onConvertorChange);
            s->addListener(changeListener);
        }
    }
    ~ConvertorDefaultView() override
    {
        if (changeListener)
            if (IEventSource* s = convertor->changeSource())
                s->removeListener(changeListener);
    }
    bool isProvided() override { return convertor->isSet(valuePointer); }
    void setProvided(bool p) override
    {
        // Nothing is done for true, since the inner commit that follows writes the value.
        if (!p)
            convertor->setUnset(valuePointer);
    }
    void prepare(bool p) override
    {
        if (p) {
            // Writes to the value at the moment of the switch, not at commit. A value already set
            // is kept.
            if (!convertor->isSet(valuePointer))
                convertor->setDefault(valuePointer);
        } else if (void* own = inner->value()) {
            // Here the inner view's own value is unset, not valuePointer, which waits for commit.
            // A null value is skipped.
            convertor->setUnset(own);
        }
    }

private:
    void onConvertorChange(IEvent*)
    {
        // Reloads only an untouched view that stands at its default, so a pending entry or an open
        // editor is not disturbed.
        if (!isModified() && !mode)
            load();
    }

    void* valuePointer;
    Reference<IConvertor> convertor;
    Reference<EventListener> changeListener;
};

}  // namespace

// The view keeps the presence pointer and writes through it, so the byte must outlive the view.
IView* defaultValueView(unsigned char* presence, string const& name, IView* inner, string const& extraText,
                        IConvertor* presenceConvertor)
{
    return new PresenceDefaultView(presence, name, inner, extraText, presenceConvertor);
}

IView* defaultValueView(string const& name, void* value, IConvertor* convertor, IView* inner)
{
    return new ConvertorDefaultView(name, value, convertor, inner);
}

// Wrapper and address editor share one value and one convertor, so a default written by prepare is
// in place when the editor loads.
IView* defaultValueView(string const& name, uint32_t* value, IConvertor* convertor)
{
    return new ConvertorDefaultView(name, value, convertor, ipAddressView(name, value, convertor));
}
