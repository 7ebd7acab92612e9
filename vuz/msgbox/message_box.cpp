/*
 * Builds small top-level boxes that keep the main window disabled until they are answered or
 * closed. A common base keeps the listeners and the toolbar of buttons; one window kind adds a
 * label, the other a read-only edit. The create functions make the window and its children, and
 * the show functions set the listener before the box appears. A press comes back through onButton,
 * which closes the box and then tells the listener. The hold on the main window is a flag in the
 * box plus a count shared by all boxes, given up on WM_DESTROY or in the destructor.
 */
#include "vuz/msgbox/message_box.h"

#include "vuz/gdi/font.h"
#include "vuz/msgbox/line_feeds.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

IMessageBox::~IMessageBox()
{}

namespace {

// Shown boxes that disabled the main window: it is enabled again when the last of
// them goes, not while another box still waits for an answer.
int boxesHoldingMain = 0;

// What both box kinds share: the listeners, the button bar (a toolbar) and the way out.
class BoxBase : public IMessageBox {
public:
    BoxBase(string const& title, Insets margins, int gap) : margins(margins), gap(gap)
    {
        IWindow::setText(title);
    }

    bool isTopWindow() override { return true; }

    void setListener(EventListener* l) override { listener = l; }

    // Needs the bar, so realize must have run. The id encodes the place in extraListeners: the
    // first added button gets 16 + 0 = 16, the second 17. A null listener is pushed too, which
    // keeps ids and indexes in step.
    void addButton(EventListener* l, string const& text) override
    {
        int id = BOX_FIRST_EXTRA + (int)extraListeners.size();
        extraListeners.push_back(Reference<EventListener>(l));
        bar->addButton(id, text, buttonListener());
        relayoutBox();
    }

    // Room in the right group: an entry with neither text nor icon, the next free id.
    void addEmptyButton() override
    {
        bar->addTrailingSeparator(-1);
        relayoutBox();
    }

    void show() override
    {
        IWindow* main = getMainWindow();
        // A second show of the same box must not count again: letMainGo takes off one count per
        // box, and a surplus would leave the main window disabled.
        if (main && !holdsMain) {
            main->setEnabled(false);
            holdsMain = true;
            boxesHoldingMain++;
        }
        captureCursor();
        releaseCursor();
        centerOver(computeSize(SIZE_PREFERRED, SIZE_PREFERRED), main);
        setVisible(true);
        focusOnShow();
        update();
        SetActiveWindow(getHandle());
    }

    void close() override
    {
        if (isRealized() && !isDestroyed())
            destroy();
    }

    void pressButton(int id) override { bar->click(id); }
    Rect getButtonBounds(int id) override { return bar->getButtonBounds(id); }

    bool onMsg(unsigned msg, WPARAM, LPARAM, LRESULT* result) override
    {
        switch (msg) {
        // Windows sends this however the window comes to be destroyed, so the main window is let
        // go even when close did not start it.
        case WM_DESTROY:
            letMainGo();
            return false;
        case WM_SETFOCUS:
            // Focus given to the box is passed on to the bar. Should that request land on the box
            // again, the flag stops an endless loop.
            if (!focusing) {
                focusing = true;
                bar->requestFocus();
                focusing = false;
            }
            return true;
        case WM_DPICHANGED:
            *result = 0;
            return true;
        }
        return false;
    }

    // Covers a box deleted while it still holds the main window; after WM_DESTROY the call does
    // nothing.
    ~BoxBase() override { letMainGo(); }

protected:
    virtual void focusOnShow() {}

    void registerClass(const char* name)
    {
        createWindowClass(string(name), 0, (HBRUSH)(COLOR_BTNFACE + 1), nullptr, 0, 0);
    }

    void makeBar()
    {
        bar = createToolbar(false);
        add(bar.get());
    }

    // A right-group button that answers through the box.
    void addStandardButton(int id, char const* text)
    {
        bar->addTrailingButton(id, string(text), nullptr, string());
        bar->setListener(id, buttonListener());
    }

    // One listener serves every button; the bar drops it with the buttons.
    EventListener* buttonListener()
    {
        if (!onPressed)
            onPressed = createListener(this, &BoxBase::onButton);
        return onPressed;
    }

    void relayoutBox()
    {
        if (isRealized())
            layout();
    }

public:
    // Every button: the box goes first, then the listener hears the answer.
    void onButton(IEvent* e)
    {
        ToolbarEvent* pressed = dynamic_cast<ToolbarEvent*>(e);
        if (!pressed)
            return;
        // Held while listeners run; an object nobody holds yet is not taken (dropping the
        // hold would delete it).
        Reference<IBase> self(refCount() > 0 ? static_cast<IMessageBox*>(this) : nullptr);
        int id = (int)pressed->getId();
        // This may drop the last outside hold on the box, and the code below still reads its
        // members, which is why self is taken before it.
        close();
        if (id >= BOX_FIRST_EXTRA) {
            // Id 17 gives index 1, which picks the listener and is also the value it receives. The
            // box's general listener is not told about added buttons.
            uint32_t index = (uint32_t)(id - BOX_FIRST_EXTRA);
            if (index < extraListeners.size() && extraListeners[index]) {
                Reference<EventListener> l(extraListeners[index]);
                Reference<IEvent> event(new BoxButtonEvent((int)index));
                l->onEvent(event);
            }
            return;
        }
        // A local hold, so a listener that calls setListener on this box is not released while its
        // own onEvent runs.
        Reference<EventListener> l(listener);
        if (l) {
            // OK, Cancel and Yes answer 1, so in a progress box 1 means that the user cancelled.
            Reference<IEvent> event(new BoxButtonEvent(id == BOX_NO ? 0 : 1));
            l->onEvent(event);
        }
    }

protected:
    // Gives up this box's share at most once, guarded by holdsMain. With two boxes up the count is
    // 2: the first to go leaves 1 and the main window stays disabled, the second leaves 0 and it
    // is enabled.
    void letMainGo()
    {
        if (!holdsMain)
            return;
        holdsMain = false;
        if (--boxesHoldingMain > 0)
            return;
        boxesHoldingMain = 0;
        IWindow* main = getMainWindow();
        if (main && main->isRealized() && !main->isDestroyed()) {
            main->setEnabled(true);
            SetActiveWindow(main->getHandle());
        }
    }

    Insets margins;
    int gap;
    // Null until makeBar runs in realize.
    Reference<IToolbar> bar;
    Reference<EventListener> onPressed;
    Reference<EventListener> listener;
    vector<Reference<EventListener>> extraListeners;
    bool holdsMain = false;
    bool focusing = false;
};

// One label above one bar, used for message, progress and question boxes. The mask is a set of
// BOX_ bits for the standard buttons that show: 1 for OK, 2 for Cancel, 4 | 8 = 12 for Yes and No.
class MessageBoxWindow : public BoxBase {
public:
    MessageBoxWindow(string const& title, string const& text, int mask)
        : BoxBase(title, Insets(12, 12, 5, 5), 12), text(text), mask(mask)
    {}

    void realize(IWindow* parent) override
    {
        // Registering the same class name twice would fail, so the flag is shared by all boxes of
        // this kind.
        static bool registered = false;
        if (!registered) {
            registerClass("halvenix_mbox");
            registered = true;
        }
        label = createLabel(text, false);
        add(label.get());
        makeBar();
        const int ids[] = {BOX_OK, BOX_CANCEL, BOX_YES, BOX_NO};
        const char* names[] = {"OK", "Cancel", "Yes", "No"};
        for (int i = 0; i < 4; i++) {
            addStandardButton(ids[i], names[i]);
            bar->setButtonVisible(ids[i], (mask & ids[i]) != 0);
        }
        // The last match wins: Yes goes before Cancel, Cancel before OK. Mask 12 makes Yes the
        // default and No the escape button; mask 2 makes Cancel both.
        int defaultId = -1;
        if (mask & BOX_OK)
            defaultId = BOX_OK;
        if (mask & BOX_CANCEL)
            defaultId = BOX_CANCEL;
        if (mask & BOX_YES)
            defaultId = BOX_YES;
        bar->setDefaultButton(defaultId);
        bar->setEscapeButton((mask & BOX_NO) ? BOX_NO : (mask & BOX_CANCEL) ? BOX_CANCEL : BOX_OK);
        // The children are listed first: realizing the box realizes them after it.
        createWindow(parent, string("halvenix_mbox"), WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION, 0, nullptr,
                     false);
    }

    // Ignores the suggested size. A label of 200 x 16 and a bar of 150 x 30 give a width of 212 +
    // 17 = 229 and a height of 16 + 30 + 12 + 17 = 75, before the frame. The numbers go with the
    // gap and margins set in the constructor, so change them together.
    Point computeSize(int, int) override
    {
        Point l = label->computeSize(0, 0);
        Point t = bar->computeSize(0, 0);
        int w = (l.x + 12 > t.x ? l.x + 12 : t.x) + 17;
        int h = (l.y > 0 ? l.y : 0) + t.y + 12 + 17;
        return clientAreaToFrame(Point(w, h));
    }

    // The label takes what it wants, up to the inner area, and the bar gets the rest above the
    // bottom margin. With an inner height of 58, a label of 16 and the gap of 12, the bar gets 30;
    // a text that fills the area leaves it 0.
    void layout() override
    {
        Rect c = getClientAreaBounds();
        int aw = c.width() - (margins.left + margins.right);
        int ah = c.height() - (margins.top + margins.bottom);
        Point l = label->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        int lw = l.x < aw ? l.x : aw;
        int lh = l.y < ah ? l.y : ah;
        label->setBounds(nullptr, Rect(Point(margins.left, margins.top), Point(lw, lh)), 0);
        int h = ah - lh - gap;
        if (h < 0)
            h = 0;
        bar->setBounds(nullptr, Rect(Point(margins.left, c.height() - h - margins.bottom), Point(aw, h)), 0);
    }

    void setMessage(string const& message) override
    {
        text = message;
        if (!label)
            return;
        label->setText(message);
        Rect b = getBounds();
        // Width and height grow separately: a box of 300 x 80 that wants 250 x 100 becomes 300 x
        // 100.
        Point want = computeSize(b.width(), b.height());
        if (b.width() < want.x || b.height() < want.y) {
            // Grows to fit, never shrinks: a progress text that gets shorter leaves the
            // box as it is.
            Point size(b.width() > want.x ? b.width() : want.x, b.height() > want.y ? b.height() : want.y);
            setBounds(nullptr, Rect(b.origin(), size), SWP_NOMOVE);
        }
        // Needed even when the size stays, because the new text changes the label's extent and the
        // room left for the bar.
        layout();
        invalidate(true);
    }

    string getMessage() override { return text; }

protected:
    void focusOnShow() override { requestFocus(); }

private:
    string text;
    int mask;
    Reference<IWindow> label;
};

// The constructor expects text that already has CR LF line ends; createBigMessageBox sees to that,
// while setMessage converts by itself.
class BigMessageBoxWindow : public BoxBase {
public:
    BigMessageBoxWindow(string const& title, string const& text)
        : BoxBase(title, Insets(6, 6, 5, 5), 6), text(text)
    {}

    void realize(IWindow* parent) override
    {
        static bool registered = false;
        if (!registered) {
            registerClass("halvenix_bigmbox");
            registered = true;
        }
        edit = castTo<ITextEdit>(createTextEdit(true, true, false), CAST_TEXT_EDIT);
        add(edit.get());
        edit->setWidthChars(80);
        edit->setHeightLines(30);
        edit->setEditable(false);
        edit->setText(text);
        edit->setFont(getAnsiFixedFont());
        makeBar();
        addStandardButton(BOX_OK, "OK");
        bar->setEscapeButton(BOX_OK);
        createWindow(parent, string("halvenix_bigmbox"), WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION, 0, nullptr,
                     false);
    }

    // An edit of 570 x 400 and a bar of 80 x 30 give 570 + 11 = 581 by 400 + 30 + 6 + 11 = 447,
    // before the frame.
    Point computeSize(int, int) override
    {
        Point l = edit->computeSize(0, 0);
        Point t = bar->computeSize(0, 0);
        int w = (l.x > t.x ? l.x : t.x) + 11;
        int h = (l.y > 0 ? l.y : 0) + t.y + 6 + 11;
        return clientAreaToFrame(Point(w, h));
    }

    void layout() override
    {
        Rect c = getClientAreaBounds();
        int aw = c.width() - (margins.left + margins.right);
        int ah = c.height() - (margins.top + margins.bottom);
        Point l = edit->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        edit->setBounds(
            nullptr, Rect(Point(margins.left, margins.top), Point(l.x < aw ? l.x : aw, l.y < ah ? l.y : ah)),
            0);
        if (edit->isRealized())
            edit->sendMessage(EM_SCROLLCARET, 0, 0);
        // Here the bar keeps its own size and sits in the bottom right corner.
        Point t = bar->computeSize(0, 0);
        bar->setBounds(nullptr,
                       Rect(Point(c.width() - t.x - margins.right, c.height() - t.y - margins.bottom), t), 0);
    }

    void setMessage(string const& message) override
    {
        text = convertLineFeeds(message);
        if (!edit)
            return;
        edit->setText(text);
        Rect b = getBounds();
        // Takes the wanted size as it is, so this box can also shrink, unlike the message box.
        setBounds(nullptr, Rect(b.origin(), computeSize(SIZE_PREFERRED, SIZE_PREFERRED)), SWP_NOMOVE);
        layout();
    }

    string getMessage() override { return edit ? edit->getText() : text; }

private:
    string text;
    Reference<ITextEdit> edit;
};

// Creates the window at once, so buttons can be added before show. The result is a plain pointer
// that carries no hold.
IMessageBox* makeBox(string const& title, string const& text, int mask)
{
    MessageBoxWindow* box = new MessageBoxWindow(title, text, mask);
    box->create(nullptr);
    return box;
}

}  // namespace

IMessageBox* createMessageBox(string const& title, string const& text)
{
    return makeBox(title, text, BOX_OK);
}

IMessageBox* createProgressBox(string const& title, string const& text)
{
    return makeBox(title, text, BOX_CANCEL);
}

IMessageBox* createQuestionBox(string const& title, string const& text)
{
    return makeBox(title, text, BOX_YES | BOX_NO);
}

// The listener goes in before the box shows, so no answer can find the slot empty. The hold keeps
// the box alive through both calls and ends on return.
static IMessageBox* showBox(IMessageBox* box, EventListener* listener)
{
    Reference<IMessageBox> hold(box);
    box->setListener(listener);
    box->show();
    return box;
}

IMessageBox* showMessageBox(string const& title, string const& text, EventListener* listener)
{
    return showBox(createMessageBox(title, text), listener);
}

IMessageBox* showProgressBox(string const& title, string const& text, EventListener* listener)
{
    return showBox(createProgressBox(title, text), listener);
}

IMessageBox* showQuestionBox(string const& title, string const& text, EventListener* listener)
{
    return showBox(createQuestionBox(title, text), listener);
}

IMessageBox* createBigMessageBox(string const& title, string const& text)
{
    BigMessageBoxWindow* box = new BigMessageBoxWindow(title, convertLineFeeds(text));
    box->create(nullptr);
    return box;
}

// Sets no listener, so pressing OK just closes the box.
IMessageBox* showBigMessageBox(string const& title, string const& text)
{
    IMessageBox* box = createBigMessageBox(title, text);
    Reference<IMessageBox> hold(box);
    box->show();
    return box;
}
