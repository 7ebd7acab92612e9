// The multi-line edit: the native EDIT control behind ITextEdit. Its events come
// through the window notifier, keyed by the Windows message they stand for.
#include "foundation/stream.h"
#include "vuz/gdi/dc.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/notifier.h"
#include "vuz/window/text_convert.h"
#include "vuz/window/window_event.h"

namespace {

// Runs a native EDIT control behind the ITextEdit interface. Text, font, editable state and
// password character may be set before the control exists; they are kept in the object, and
// realize applies them once the window is there, while later calls send the matching message at
// once. onMsg turns focus and key messages into notifier events under the same keys with which the
// listener methods register. The preferred size is computed from the font and the character and
// line counts, and is kept until one of these or the DPI changes.
enum : unsigned {
    ML_MULTI = 0x01,
    ML_ENTER_TO_DIALOG = 0x02,
    ML_PASSWORD = 0x04,
    ML_UNICODE = 0x08,
    ML_EDITABLE = 0x10,
};

class MultiLineEdit : public ITextEdit {
public:
    // An editable text takes the focus as the one-line edit does, with Tab and as
    // the first field of a window; a read-only one (a long text shown in a form) is
    // passed over.
    explicit MultiLineEdit(unsigned flags) : flags(flags), font(getDefaultGUIFont())
    {
        setTabStop((flags & ML_EDITABLE) != 0);
    }

    void realize(IWindow* parent) override
    {
        unsigned style = WS_CHILD;
        // A one-line control scrolls sideways, a multi-line one vertically. ES_WANTRETURN makes
        // Return start a new line in a dialog; it is left out when Return belongs to the dialog.
        if (!(flags & ML_MULTI))
            style |= ES_AUTOHSCROLL;
        else
            style |= WS_VSCROLL | ES_AUTOVSCROLL | ES_MULTILINE |
                     ((flags & ML_ENTER_TO_DIALOG) ? 0 : ES_WANTRETURN);
        if (flags & ML_PASSWORD)
            style |= ES_PASSWORD;
        // A text set before the control exists is not made its window name: a long
        // one fails the creation and the control never shows. It is set once the
        // control is there.
        string initial = IWindow::getText();
        IWindow::setText(string());
        if (!createWindow(parent, string("EDIT"), style, WS_EX_CLIENTEDGE, nullptr,
                          (flags & ML_UNICODE) != 0)) {
            // Creation failed: the text goes back to the window text, where getText finds it as
            // long as there is no control.
            IWindow::setText(initial);
            return;
        }
        if (initial.length())
            IWindow::setText(initial);
        // The creation style has no read-only bit, so the state is sent to the finished control.
        if (!(flags & ML_EDITABLE))
            setEditable(false);
        if (pendingPassword)
            setPasswordChar(pendingPassword);
        applyFont();
        // Posted, not sent, so the scroll to the top happens only when the message queue is next
        // served, after this setup.
        postMessage(WM_VSCROLL, SB_TOP, 0);
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_TEXT_EDIT)
            return static_cast<ITextEdit*>(this);
        return IWindow::cast(id);
    }

    void applyFont()
    {
        // Does nothing before the control exists; realize calls it again afterwards, so a font set
        // early is not lost.
        if (isRealized() && font)
            sendMessage(WM_SETFONT, (WPARAM)font->getHandle(), TRUE);
    }

    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        WindowNotifier* n = getWindowNotifier();
        switch (msg) {
        case WM_SETFOCUS: {
            // A listener may drop the last outside reference to this edit; the hold keeps the
            // object alive until the handler returns.
            Reference<IBase> hold(static_cast<IWindow*>(this));
            Reference<WindowEvent> e(createWindowEvent(this, 7, 0));
            n->notify(this, WM_SETFOCUS, 0, e);
            // A read-only text reports the message as handled, so the native control does not get
            // it and shows no caret. The listeners have been told by then.
            if (!(flags & ML_EDITABLE)) {
                *result = 0;
                return true;
            }
            return false;
        }
        case WM_KILLFOCUS: {
            Reference<IBase> hold(static_cast<IWindow*>(this));
            Reference<WindowEvent> e(createWindowEvent(this, 8, 0));
            n->notify(this, WM_KILLFOCUS, 0, e);
            return false;
        }
        case WM_KEYDOWN:
            // Ctrl+A selects the whole text, 0 to -1 in EM_SETSEL terms. The key is used up here,
            // so key listeners do not hear of it.
            if (w == 'A' && GetKeyState(VK_CONTROL) < 0) {
                sendMessage(EM_SETSEL, 0, -1);
                *result = 0;
                return true;
            }
            {
                Reference<MsgEvent> e(createMsgEvent(static_cast<IWindow*>(this), w, l));
                n->notify(this, WM_KEYDOWN, 0, e);
            }
            return false;
        case WM_CHAR: {
            Reference<MsgEvent> e(createMsgEvent(static_cast<IWindow*>(this), w, l));
            n->notify(this, WM_CHAR, 0, e);
            return false;
        }
        case WM_GETDLGCODE: {
            MSG* m = reinterpret_cast<MSG*>(l);
            // The message pointer is null when the question is not about one particular key. An
            // answer of 0 leaves the key to the dialog: Escape in every case, Return only with
            // ML_ENTER_TO_DIALOG.
            if (m && m->message == WM_KEYDOWN &&
                (m->wParam == VK_ESCAPE || (m->wParam == VK_RETURN && (flags & ML_ENTER_TO_DIALOG)))) {
                *result = 0;
                return true;
            }
            return false;
        }
        }
        return false;
    }

    int getDialogCode(MSG* msg) override
    {
        // Must follow the same rule as WM_GETDLGCODE in onMsg. Other questions go straight to the
        // native procedure; without a control there is none to ask, and the answer is 0.
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_ESCAPE || (msg->wParam == VK_RETURN && (flags & ML_ENTER_TO_DIALOG))))
            return 0;
        return isRealized() ? (int)callOldProc(WM_GETDLGCODE, 0, (LPARAM)msg) : 0;
    }

    // The control's text, read at its own current length: a text of many lines
    // is never cut to a size guessed in advance.
    string getText() override
    {
        if (!isRealized())
            return IWindow::getText();
        HWND h = getHandle();
        if (isUnicode()) {
            vector<wchar_t> buf;
            // A buffer filled to its end may hold a cut text, so the read is accepted only with
            // room to spare. A text of 10 characters starts with size 11, where 10 + 1 is not
            // below 11, and is accepted at 22. An empty or failed read ends at size 2.
            for (unsigned size = (unsigned)GetWindowTextLengthW(h) + 1;; size *= 2) {
                buf.resize(size, 0);
                int got = GetWindowTextW(h, &buf[0], (int)size);
                if (got < 0)
                    got = 0;
                if ((unsigned)got + 1 < size)
                    return wideToUtf8(&buf[0], got);
            }
        }
        // The same loop for a control that is not Unicode; its bytes are returned without
        // conversion.
        vector<char> buf;
        for (unsigned size = (unsigned)GetWindowTextLengthA(h) + 1;; size *= 2) {
            buf.resize(size, 0);
            int got = GetWindowTextA(h, &buf[0], (int)size);
            if (got < 0)
                got = 0;
            if ((unsigned)got + 1 < size)
                return string(&buf[0], (uint32_t)got);
        }
    }

    void setText(string const& t) override
    {
        if (!isRealized()) {
            IWindow::setText(t);
            return;
        }
        // Compares with what the control holds now, typing included. Setting an equal text again
        // would needlessly reset the control's selection and undo state.
        if (getText() == t)
            return;
        // Selection and scroll position are read first, because a new text puts both back to the
        // start.
        DWORD s = 0, e = 0;
        sendMessage(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        int pos = GetScrollPos(getHandle(), SB_VERT);
        IWindow::setText(t);
        sendMessage(EM_LINESCROLL, 0, pos);
        sendMessage(EM_SETSEL, s, e);
    }

    Color getBackground() override
    {
        // A read-only text gets the grey background of a disabled one, but getForeground keeps its
        // normal text colour.
        return SysColor(isEnabled() && (flags & ML_EDITABLE) ? COLOR_WINDOW : COLOR_BTNFACE);
    }
    Color getForeground() override { return SysColor(isEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT); }

    Point computeSize(int w, int h) override
    {
        if (cached.x == 0 && cached.y == 0) {
            Reference<IDC> dc(createMeasuringDC());
            dc->selectFont(font);
            TEXTMETRICA tm;
            memset(&tm, 0, sizeof tm);
            dc->getTextMetrics(&tm);
            cached = Point(dc->getTextExtent(string("W")).x * widthChars + 7, tm.tmHeight * heightLines + 7);
        }
        int width = w > cached.x ? w : cached.x;
        // Only a multi-line edit grows with a taller offer.
        int height = (flags & ML_MULTI) && h > cached.y ? h : cached.y;
        return Point(width, height);
    }
    int getBaseline(int) override
    {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(font);
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        dc->getTextMetrics(&tm);
        // The bottom of the first text line, whatever the height of the edit: 16 for a line of 13.
        return tm.tmHeight + 3;
    }
    void dpiChanged() override
    {
        cached = Point();
        applyFont();
    }

    void setWidthChars(int n) override
    {
        widthChars = n;
        cached = Point();
    }
    void setHeightLines(int n) override
    {
        heightLines = n;
        cached = Point();
    }
    void setFont(IFont* f) override
    {
        // Null brings back the default font, so font is not left empty by this call.
        font = f ? f : getDefaultGUIFont();
        cached = Point();
        applyFont();
    }
    void setEditable(bool e) override
    {
        // The flag is updated even without a control, since realize reads it. EM_SETREADONLY takes
        // the opposite sense, hence the negation below.
        flags = e ? (flags | ML_EDITABLE) : (flags & ~ML_EDITABLE);
        setTabStop(e);
        if (isRealized())
            sendMessage(EM_SETREADONLY, !e, 0);
    }
    bool isEditable() override { return (flags & ML_EDITABLE) != 0; }
    void setPasswordChar(char c) override
    {
        // The cast to unsigned char stops a character above 127 from being sign-extended into a
        // wrong code. Before creation the character waits in pendingPassword, where 0 means none.
        if (isRealized())
            sendMessage(EM_SETPASSWORDCHAR, (unsigned char)c, 0);
        else
            pendingPassword = c;
    }
    void setCueText(string const&) override {}
    void setPartner(IWindow*) override {}
    void addChangeListener(EventListener* l) override
    {
        // The control reports a change as WM_COMMAND with the code EN_CHANGE, so both form the
        // key; the other events use their message and 0. Removal must name the same pair.
        getWindowNotifier()->addListener(this, l, WM_COMMAND, EN_CHANGE);
    }
    void removeChangeListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_COMMAND, EN_CHANGE);
    }
    void addCharListener(EventListener* l) override { getWindowNotifier()->addListener(this, l, WM_CHAR, 0); }
    void removeCharListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_CHAR, 0);
    }
    void addKeyListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_KEYDOWN, 0);
    }
    void removeKeyListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_KEYDOWN, 0);
    }
    void addFocusListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_SETFOCUS, 0);
    }
    void removeFocusListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_SETFOCUS, 0);
    }
    void addBlurListener(EventListener* l) override
    {
        getWindowNotifier()->addListener(this, l, WM_KILLFOCUS, 0);
    }
    void removeBlurListener(EventListener* l) override
    {
        getWindowNotifier()->removeListener(this, l, WM_KILLFOCUS, 0);
    }
    void setSelection(int start, int end) override { sendMessage(EM_SETSEL, (WPARAM)start, (LPARAM)end); }
    void getSelection(int* start, int* end) override
    {
        // Without a control the selection is reported as 0 to 0. Either pointer may be null if the
        // caller wants only one end.
        DWORD s = 0, e = 0;
        if (isRealized())
            sendMessage(EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
        if (start)
            *start = (int)s;
        if (end)
            *end = (int)e;
    }
    void setHintSource(IHintSource*) override {}
    void cut() override { sendMessage(WM_CUT, 0, 0); }
    void copy() override { sendMessage(WM_COPY, 0, 0); }
    void paste() override { sendMessage(WM_PASTE, 0, 0); }
    void clear() override { sendMessage(WM_CLEAR, 0, 0); }
    virtual void undo() { sendMessage(WM_UNDO, 0, 0); }

private:
    unsigned flags;
    char pendingPassword = 0;
    int widthChars = 5;
    int heightLines = 1;
    Point cached;
    Reference<IFont> font;
};

}  // namespace

IWindow* createTextEdit(bool multiLine, bool enterToDialog, bool unicode)
{
    // The one-line edit is a class of its own; enterToDialog and unicode have no effect on it.
    if (!multiLine)
        return new TextEdit();
    // The edit starts out editable; for a read-only text the caller uses setEditable(false),
    // before or after realize.
    unsigned flags = ML_MULTI | ML_EDITABLE;
    if (enterToDialog)
        flags |= ML_ENTER_TO_DIALOG;
    if (unicode)
        flags |= ML_UNICODE;
    return new MultiLineEdit(flags);
}
