// The single-line edit: a self-drawn editing engine on a lightweight window.
#include "vuz/widget/text_edit.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window_event.h"

namespace {
// GetKeyState returns a signed SHORT whose high bit is set while the key is held, so a pressed key
// reads as negative. The low toggle bit does not affect the test.
bool keyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// The UTF-8 bytes of a code point.
string utf8Of(unsigned cp)
{
    // Four bytes are enough for a code point up to 0x10FFFF. For example 0xE9 takes the two-byte
    // branch: 0xC0 | 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
    char b[4];
    uint32_t n;
    if (cp < 0x80) {
        b[0] = (char)cp;
        n = 1;
    } else if (cp < 0x800) {
        b[0] = (char)(0xC0 | (cp >> 6));
        b[1] = (char)(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = (char)(0xE0 | (cp >> 12));
        b[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        b[2] = (char)(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = (char)(0xF0 | (cp >> 18));
        b[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
        b[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
        b[3] = (char)(0x80 | (cp & 0x3F));
        n = 4;
    }
    return string(b, n);
}

// The length of the UTF-8 sequence at p (at most `left` bytes), or 1 for a byte
// that starts none: such a byte is a character of its own, so that any bytes (a
// password saved in an ANSI code page) come back from the edit unchanged.
uint32_t sequenceAt(unsigned char const* p, uint32_t left)
{
    // 0xC0 and 0xC1 could only begin overlong forms and bytes above 0xF4 would exceed 0x10FFFF, so
    // neither counts as a lead byte. A lead byte near the end of the buffer also yields 1: 0xE9
    // followed by one last byte asks for 3 bytes with 2 left.
    uint32_t n = p[0] >= 0xC2 && p[0] <= 0xDF   ? 2
                 : p[0] >= 0xE0 && p[0] <= 0xEF ? 3
                 : p[0] >= 0xF0 && p[0] <= 0xF4 ? 4
                                                : 1;
    if (n > left)
        return 1;
    for (uint32_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 1;
    return n;
}

// Characters of the input code page as UTF-8 (a character it cannot convert is
// dropped).
string ansiToUtf8(char const* bytes, int n)
{
    string out;
    if (n <= 0)
        return out;
    WCHAR wide[256];
    int got = MultiByteToWideChar(CP_ACP, 0, bytes, n < 256 ? n : 256, wide, 256);
    for (int i = 0; i < got; ++i) {
        unsigned cp = wide[i];
        // A surrogate pair becomes one code point, and the increment inside the expression skips
        // its second unit. For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < got && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
        out.append(utf8Of(cp));
    }
    return out;
}
}

TextEdit::TextEdit()
    : textColour(SysColor(COLOR_BTNTEXT)), background(SysColor(COLOR_WINDOW)), font(getDefaultGUIFont())
{
    setTabStop(true);
}

TextEdit::~TextEdit()
{
    // The lists store plain pointers, so destroying the vectors would release nothing by
    // themselves.
    clearHeldListeners(focusListeners);
    clearHeldListeners(blurListeners);
    clearHeldListeners(changeListeners);
    clearHeldListeners(charListeners);
    clearHeldListeners(keyListeners);
}

void TextEdit::realize(IWindow* parent)
{
    createLightweight(parent);
}

void TextEdit::destroyed()
{
    // The Windows caret belongs to the thread's message queue rather than to this object, so it is
    // destroyed here only while this edit has the focus.
    if (hasFocus())
        DestroyCaret();
    hintSource = nullptr;
}

void* TextEdit::cast(unsigned id)
{
    // The two interfaces are separate bases and may lie at different addresses. The static_cast
    // adjusts the pointer before it becomes void*, so a caller must convert the result back to
    // exactly the interface that belongs to the id.
    if (id == CAST_TEXT_EDIT)
        return static_cast<ITextEdit*>(this);
    if (id == CAST_STATIC)
        return static_cast<IStatic*>(this);
    return IWindow::cast(id);
}

string TextEdit::displayedText()
{
    if (passwordChar)
        return string(text.size(), passwordChar);
    return text;
}

// Rebuilds extents, where entry i is the width of the first i + 1 characters: widths 6, 6 and 8
// give 6, 12, 20. It also pulls caret, anchor and selEnd back inside the text, so it has to run
// after a change of text, font or masking and before positions are computed. A caret of -1,
// meaning that there is none, is kept.
void TextEdit::measure()
{
    extents.clear();
    if (isRealized() && !text.empty()) {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(font);
        dc->getTextExtent(displayedText(), extents);
        ++textMeasureCount();
    }
    // Without a DC the extents stay empty; the indices still follow the text.
    int count = (int)text.size();
    if (caret != -1 && caret > count)
        caret = count;
    if (anchor > count)
        anchor = count;
    if (selEnd > count)
        selEnd = count;
    bringCaretIntoView();
}

// The result is relative to the edit's left edge: the width up to the caret less the width
// scrolled out before `first`. With extents 6, 12, 20, caret 3, first 1 and widgetE() of 1 it is 1
// + 2 + 20 - 6 = 17. The caret must not be -1 when there are extents, as the index would become
// negative; bringCaretIntoView returns before calling in that case.
int TextEdit::caretX()
{
    int e = widgetE();
    int count = (int)extents.size();
    if (caret == 0 || count == 0)
        return e + 2;
    int c = caret < count ? caret : count;
    return e + 2 + extents[c - 1] - (first > 0 ? extents[first - 1] : 0);
}

int TextEdit::indexAt(int x)
{
    x -= widgetE() + 2;
    int count = (int)extents.size();
    // Adding the scrolled-out width turns x into an offset from the start of the text. A point
    // left of the edit can therefore give an index below `first`, and that is how dragging to the
    // left scrolls.
    if (first > 0 && first <= count)
        x += extents[first - 1];
    int prev = 0;
    for (int i = 0; i < count; ++i) {
        int r = extents[i];
        // The boundary nearest to x wins, because the left half of a character gives its own index
        // and the right half the next one. With extents 6, 12, 20 and x = 8, the first character
        // leaves 2, which is less than 3, so the answer is 1.
        if (x < (r - prev) / 2)
            return i;
        x -= r - prev;
        prev = r;
    }
    return (int)text.size();
}

// Changes `first` just enough to show the caret with some context, then moves the system caret. It
// works from extents, so these must match the text. Without a caret, before realize or at zero
// width the scroll position stays as it is.
void TextEdit::bringCaretIntoView()
{
    if (!isRealized() || caret == -1)
        return;
    int w = getBounds().width();
    if (w <= 0)
        return;
    int count = (int)extents.size();
    int before = first;
    if (count == 0) {
        first = 0;
    } else if (caret < first) {
        // Scrolling left shows up to five characters before the caret: caret 12 with first 20
        // gives first 7.
        first = caret - 5 > 0 ? caret - 5 : 0;
    } else {
        int w3 = w - 3;
        if (caretX() + 2 >= w3) {
            // Scrolling right aims to show up to five characters beyond the caret. `t` is the
            // width that must disappear on the left for them to fit. With characters 10 wide, 20
            // of them, w3 = 100 and caret 12, idx is 16 and t = 170 + 5 - 100 = 75; the loop stops
            // at 7 and the increment makes first 8, which hides 80.
            int idx = (caret + 5 < count ? caret + 5 : count) - 1;
            first = idx;
            int t = extents[idx] + 5 - w3;
            if (t <= 0) {
                first = 0;
            } else {
                while (first > 0 && extents[first - 1] >= t)
                    --first;
                ++first;
            }
        }
    }
    // Only a change repaints: painting measures and so comes back here, and an
    // edit too narrow for its caret must not repaint for ever.
    if (first != before)
        invalidate(false);
    if (hasFocus()) {
        // caretX is relative to the edit, while SetCaretPos takes the coordinates the bounds are
        // in, so the edit's left edge is added.
        Rect b = getBounds();
        SetCaretPos(b.left + caretX(), b.top + 2);
    }
}

// Scrolls back when the text after `first` no longer fills the edit, so that a shorter text or a
// wider edit leaves no needless gap on the right. With 12 characters 10 wide, width 101 and first
// 8, it stops at 2, where 120 - 20 is no longer below 100. Call it after measure().
void TextEdit::fillAfterShortening()
{
    int w = getBounds().width();
    int count = (int)extents.size();
    if (w <= 0 || count == 0)
        return;
    if (first > count)
        first = count;
    while (first > 0 && extents[count - 1] - extents[first - 1] < w - 1)
        --first;
}

// Call this after the caret has moved. Extending keeps the anchor and drags selEnd to the caret;
// otherwise both collapse onto the caret. A repaint is needed only when the highlight changes,
// since the system draws the caret itself.
void TextEdit::moveSelection(bool extend)
{
    if (extend) {
        if (selEnd != caret) {
            selEnd = caret;
            invalidate(false);
        }
        return;
    }
    bool wasEmpty = anchor == selEnd;
    anchor = selEnd = caret;
    if (!wasEmpty)
        invalidate(false);
}

void TextEdit::setSelection(int start, int end)
{
    unsigned count = text.size();
    // The unsigned comparison turns a negative index into a huge one, which is cut to the length.
    // So (0, -1) on a text of 5 characters selects 0 to 5.
    anchor = (int)((unsigned)start < count ? (unsigned)start : count);
    selEnd = (int)((unsigned)end < count ? (unsigned)end : count);
    if (caret != -1)
        caret = selEnd;
    bringCaretIntoView();
    invalidate(false);
}

void TextEdit::getSelection(int* start, int* end)
{
    if (start)
        *start = anchor;
    if (end)
        *end = selEnd;
}

// Returns whether something was removed. It neither measures nor notifies, so callers must call
// measure() before they use extents again, and fireChange() afterwards.
bool TextEdit::deleteSelection()
{
    if (anchor == selEnd || !editable)
        return false;
    int lo = anchor < selEnd ? anchor : selEnd;
    int hi = anchor < selEnd ? selEnd : anchor;
    eraseAt(lo, hi - lo);
    if (caret != -1) {
        // The caret need not be at an end of the selection, as Ctrl+A leaves it where it was. When
        // 2 to 5 is removed, a caret at 1 stays, one at 4 goes to 2 and one at 7 goes to 4.
        if (caret > lo && caret < hi)
            caret = lo;
        else if (caret >= hi)
            caret -= hi - lo;
    }
    anchor = selEnd = lo;
    if (caret == -1 || caret > (int)text.size())
        caret = (int)text.size();
    return true;
}

// Editing operations call this, but setText and setPasswordChar do not, so a program that sets the
// text gets no change event from it.
void TextEdit::fireChange()
{
    notifyListeners(changeListeners, static_cast<ITextEdit*>(this));
}

void TextEdit::clear()
{
    // A change listener may drop the last outside reference to the edit; this one keeps the object
    // alive until the method returns. The other methods that call listeners hold one for the same
    // reason.
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    deleteSelection();
    measure();
    invalidate(false);
    bringCaretIntoView();
    fireChange();
}

void TextEdit::copy()
{
    // The selection of a password edit never reaches the clipboard from here.
    if (passwordChar)
        return;
    int lo = anchor < selEnd ? anchor : selEnd;
    int hi = anchor < selEnd ? selEnd : anchor;
    copyTextToClipboard(getHandle(), text.substr((uint32_t)lo, (uint32_t)(hi - lo)));
}

void TextEdit::cut()
{
    copy();
    clear();
}

void TextEdit::paste()
{
    if (!editable)
        return;
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    deleteSelection();
    string got;
    if (pasteTextFromClipboard(getHandle(), &got)) {
        // Read after deleteSelection, which may have moved the caret. Without a caret the text is
        // appended.
        int at = caret == -1 ? (int)text.size() : caret;
        // Only the first line of a multi-line text.
        uint32_t n = 0;
        // The cast matters: where char is signed, bytes from 128 up would be negative and end the
        // text early. A tab ends it too, like a line break.
        while (n < got.size() && (unsigned char)got[n] >= 32)
            ++n;
        // The clipboard's text is in the ANSI code page.
        int added = insertAt(at, passwordChar ? ansiToUtf8(got.c_str(), (int)n) : string(got.c_str(), n));
        if (caret != -1)
            caret += added;
        anchor = selEnd = at + added;
    }
    measure();
    invalidate(false);
    bringCaretIntoView();
    fireChange();
}

// Carries out a character code, whether it came from onChar or, as 127, from the Delete key in
// onKeyDown. Codes 3, 22 and 24 are what Ctrl+C, Ctrl+V and Ctrl+X produce and 8 is Backspace.
// Other control codes, such as Enter and Tab, fall through the range test and do nothing.
void TextEdit::typed(unsigned code)
{
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    switch (code) {
    case 3:
        copy();
        return;
    case 22:
        paste();
        return;
    case 24:
        cut();
        return;
    case 8:
        if (!editable)
            return;
        if (anchor != selEnd) {
            clear();
        } else if (caret > 0) {
            eraseAt(caret - 1, 1);
            --caret;
            anchor = selEnd = caret;
            measure();
            invalidate(false);
            bringCaretIntoView();
            fireChange();
        }
        return;
    case 127:
        if (!editable)
            return;
        if (anchor != selEnd) {
            // The caret stays in place because the characters after it move up to it.
            clear();
        } else if (caret >= 0 && caret < (int)text.size()) {
            eraseAt(caret, 1);
            measure();
            invalidate(false);
            fireChange();
        }
        return;
    }
    if ((code >= 32 && code <= 126) || (code >= 128 && code <= 255)) {
        char c = (char)code;
        insertTyped(passwordChar ? ansiToUtf8(&c, 1) : string(1, c));
    }
}

void TextEdit::insertTyped(string const& character)
{
    // These tests come before deleteSelection, so a refused character leaves the selection intact.
    if (!editable || text.size() >= TEXT_EDIT_TYPING_LIMIT || character.empty())
        return;
    deleteSelection();
    if (caret < 0 || caret > (int)text.size())
        caret = (int)text.size();
    // insertAt counts characters, not bytes, so a three-byte character in a password edit moves
    // the caret by one.
    caret += insertAt(caret, character);
    anchor = selEnd = caret;
    measure();
    invalidate(false);
    bringCaretIntoView();
    fireChange();
}

// An index outside the text means its end. In a password edit `chars` and `text` must grow by the
// same count, because one index serves both: the bytes 61 C3 A9 become two entries in `chars` and
// two placeholders in `text`, and 2 is returned. In other edits a byte is a character and `chars`
// stays empty.
int TextEdit::insertAt(int at, string const& bytes)
{
    if (at < 0 || at > (int)text.size())
        at = (int)text.size();
    if (!passwordChar) {
        text.insert((uint32_t)at, bytes.c_str(), bytes.length());
        return (int)bytes.length();
    }
    vector<string> split;
    unsigned char const* p = (unsigned char const*)bytes.c_str();
    for (uint32_t i = 0; i < bytes.length();) {
        uint32_t n = sequenceAt(p + i, bytes.length() - i);
        split.push_back(string((char const*)p + i, n));
        i += n;
    }
    chars.insert(chars.begin() + at, split.begin(), split.end());
    text.insert((uint32_t)at, split.size(), passwordChar);
    return (int)split.size();
}

// The range must lie within the text, as nothing is clamped here. Both containers shrink together
// to keep their indices aligned.
void TextEdit::eraseAt(int at, int count)
{
    if (passwordChar)
        chars.erase(chars.begin() + at, chars.begin() + at + count);
    text.erase((uint32_t)at, (uint32_t)count);
}

// In a password edit `text` holds only placeholders, so the real content is joined from `chars`.
string TextEdit::getText()
{
    if (!passwordChar)
        return text;
    string whole;
    for (uint32_t i = 0; i < chars.size(); ++i)
        whole.append(chars[i]);
    return whole;
}

// Key listeners run first, then the edit handles its own keys, and what it does not use goes to
// the partner. The result tells the caller whether the key was consumed.
bool TextEdit::onKeyDown(int key, int flags)
{
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    {
        Reference<MsgEvent> e(createMsgEvent(static_cast<ITextEdit*>(this), (uint64_t)key, flags));
        fireEvent(keyListeners, e);
    }
    // A listener may have moved the focus elsewhere. The key then counts as used and edits
    // nothing.
    if (!hasFocus())
        return true;
    bool ctrl = keyDown(VK_CONTROL);
    bool shift = keyDown(VK_SHIFT);
    // Taken after the listeners ran, since they may have changed the text.
    int count = (int)text.size();
    bool toPartner = false;
    switch (key) {
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl) {
            toPartner = true;
            break;
        }
        if (caret < 0)
            caret = key == VK_LEFT || key == VK_HOME ? 0 : count;
        if (key == VK_END)
            caret = count;
        else if (key == VK_HOME)
            caret = 0;
        else if (key == VK_LEFT && caret > 0)
            --caret;
        else if (key == VK_RIGHT && caret < count)
            ++caret;
        bringCaretIntoView();
        moveSelection(shift);
        return true;
    case VK_INSERT:
        if (ctrl)
            copy();
        else if (shift)
            paste();
        else
            toPartner = true;
        break;
    case VK_DELETE:
        if (ctrl)
            toPartner = true;
        else if (shift)
            cut();
        else
            typed(127);
        break;
    case 'A':
        if (ctrl) {
            anchor = 0;
            selEnd = count;
            invalidate(false);
        } else {
            // A plain A is no editing key; its character arrives separately through onChar.
            toPartner = true;
        }
        break;
    default:
        toPartner = true;
    }
    // Combinations with Ctrl are reported as handled whatever the partner answers. Without Ctrl
    // the partner's answer is passed on, or false if there is no partner.
    if (ctrl) {
        if (toPartner && partner)
            partner->onKeyDown(key, flags);
        return true;
    }
    if (toPartner)
        return partner ? partner->onKeyDown(key, flags) : false;
    return true;
}

bool TextEdit::onChar(char c, int)
{
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    // Going through unsigned char keeps codes from 128 up positive, as the range test in typed()
    // expects.
    unsigned code = (unsigned char)c;
    {
        Reference<MsgEvent> e(createMsgEvent(static_cast<ITextEdit*>(this), code, 0));
        fireEvent(charListeners, e);
    }
    if (!hasFocus())
        return true;
    typed(code);
    return true;
}

// Takes one UTF-16 unit at a time. In a password edit a character beyond 0xFFFF needs two calls:
// the first stores its half in highSurrogate and the second combines them. A second half without a
// first is dropped, and another unit clears a stored half so that it cannot pair with a later one.
bool TextEdit::onTypedUnit(unsigned unit, char ansi, int flags)
{
    // Other edits keep the ANSI code page, and control keys are the same in both.
    if (!passwordChar || unit < 128) {
        highSurrogate = 0;
        return onChar(ansi, flags);
    }
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate = unit;
        return true;
    }
    unsigned cp = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!highSurrogate)
            return true;
        cp = 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    highSurrogate = 0;
    {
        Reference<MsgEvent> e(createMsgEvent(static_cast<ITextEdit*>(this), cp, 0));
        fireEvent(charListeners, e);
    }
    if (hasFocus())
        insertTyped(utf8Of(cp));
    return true;
}

bool TextEdit::onLButtonDown(int, Point const& p)
{
    selecting = true;
    // The caret is set before the focus is requested. onFocus selects the whole text when it finds
    // the caret at -1, so the other order would lose the clicked position.
    caret = indexAt(p.x - getBounds().left);
    anchor = selEnd = caret;
    if (hasFocus())
        bringCaretIntoView();
    else if (hasTabStop())
        requestFocus();
    invalidate(false);
    // With the mouse captured, moves and the button release still arrive when the drag leaves the
    // edit.
    captureCursor();
    return true;
}

bool TextEdit::onMouseMove(int, Point const& p)
{
    if (!selecting)
        return false;
    int idx = indexAt(p.x - getBounds().left);
    if (idx != selEnd) {
        // The anchor stays where the button went down, so the selection can grow in either
        // direction.
        selEnd = caret = idx;
        bringCaretIntoView();
        invalidate(false);
    }
    return true;
}

bool TextEdit::onLButtonUp(int, Point const&)
{
    if (selecting) {
        selecting = false;
        releaseCursor();
    }
    return true;
}

bool TextEdit::onLButtonDblClick(int, Point const&)
{
    setSelection(0, -1);
    return true;
}

HCURSOR TextEdit::getCursor(Point const&)
{
    // Loaded once and shared by the edits; a system cursor must not be destroyed.
    static HCURSOR beam = LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM);
    return beam;
}

bool TextEdit::onRButtonUp(int, Point const& p)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return true;
    UINT grey = anchor == selEnd ? MF_GRAYED : 0;
    AppendMenuA(menu, MF_STRING | grey, EDIT_MENU_CUT + 1, "Cut");
    AppendMenuA(menu, MF_STRING | grey, EDIT_MENU_COPY + 1, "Copy");
    AppendMenuA(menu, MF_STRING, EDIT_MENU_PASTE + 1, "Paste");
    AppendMenuA(menu, MF_STRING | grey, EDIT_MENU_DELETE + 1, "Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, EDIT_MENU_SELECT_ALL + 1, "Select All");
    Point s = toScreen(p);
    // TrackPopupMenu runs its own message loop, during which the edit could be released, and
    // runMenuChoice still needs it.
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    int chosen =
        (int)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, s.x, s.y, 0, getHandle(), nullptr);
    DestroyMenu(menu);
    if (chosen > 0)
        runMenuChoice(chosen - 1);
    return true;
}

void TextEdit::runMenuChoice(int id)
{
    switch (id) {
    case EDIT_MENU_CUT:
        cut();
        break;
    case EDIT_MENU_COPY:
        copy();
        break;
    case EDIT_MENU_PASTE:
        paste();
        break;
    case EDIT_MENU_DELETE:
        clear();
        break;
    case EDIT_MENU_SELECT_ALL:
        setSelection(0, -1);
        // setSelection leaves a caret of -1 alone, so the caret is put at the end explicitly.
        caret = (int)text.size();
        bringCaretIntoView();
        break;
    }
}

void TextEdit::onFocus()
{
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    // No caret means that the focus did not come from a click, so the whole text is selected and
    // typing replaces it.
    if (caret == -1) {
        anchor = 0;
        selEnd = caret = (int)text.size();
        invalidate(false);
    }
    Rect b = getBounds();
    // A new caret is hidden until ShowCaret, which lets bringCaretIntoView place it first. Its
    // height is the edit's less 5, but at least 1: a height of 21 gives 16.
    CreateCaret(getHandle(), nullptr, 1, b.height() - 5 > 1 ? b.height() - 5 : 1);
    bringCaretIntoView();
    ShowCaret(getHandle());
    notifyListeners(focusListeners, static_cast<ITextEdit*>(this));
    if (partner)
        partner->onFocus();
}

void TextEdit::onFocusLost()
{
    Reference<IBase> hold(static_cast<ITextEdit*>(this));
    DestroyCaret();
    // Forgetting the caret makes the next focus without a click select the whole text again.
    caret = -1;
    if (anchor != selEnd) {
        selEnd = anchor;
        invalidate(false);
    }
    if (partner)
        partner->onFocusLost();
    notifyListeners(blurListeners, static_cast<ITextEdit*>(this));
}

void TextEdit::layout()
{
    measure();
    fillAfterShortening();
    if (hasFocus()) {
        Rect b = getBounds();
        // The size of a system caret is fixed when it is created, so a new height needs a new
        // caret.
        DestroyCaret();
        CreateCaret(getHandle(), nullptr, 1, b.height() - 5 > 1 ? b.height() - 5 : 1);
        bringCaretIntoView();
        ShowCaret(getHandle());
    }
}

// An equal text changes nothing, not even the selection. If the old text was empty or fully
// selected, a focused edit selects the whole new text: "abc" selected and replaced by "hello" ends
// with 0 to 5. Otherwise the caret stays, and measure() cuts it to the new length.
void TextEdit::setText(string const& t)
{
    if (t == getText())
        return;
    int count = (int)text.size();
    if (text.empty() || (anchor == 0 && selEnd == count))
        caret = -1;
    text = string();
    chars.clear();
    insertAt(0, t);
    measure();
    fillAfterShortening();
    if (hasFocus() && caret == -1) {
        anchor = 0;
        selEnd = caret = (int)text.size();
        bringCaretIntoView();
    }
    invalidate(false);
}

void TextEdit::setForeground(Color const& c)
{
    textColour = c;
    invalidate(false);
}

void TextEdit::setWidthChars(int n)
{
    widthChars = n;
    // A zero size marks the cache as empty, and computeSize then measures again.
    cached = Point();
}

void TextEdit::setFont(IFont* f)
{
    font = f ? f : getDefaultGUIFont();
    cached = Point();
    // The extents belong to the old font until they are measured again.
    measure();
    invalidate(false);
}

void TextEdit::setEditable(bool e)
{
    editable = e;
    invalidate(false);
}

void TextEdit::setPasswordChar(char c)
{
    // Masked and shown text are held differently: carry the text across.
    string whole = getText();
    // getText and insertAt both choose their storage by passwordChar, so the text is read before
    // this line and put back after it. A character of two bytes is one index while masked and two
    // once shown, so the count can change; measure() brings the indices back into range.
    passwordChar = c;
    text = string();
    chars.clear();
    insertAt(0, whole);
    measure();
    invalidate(false);
}

void TextEdit::setCueText(string const& t)
{
    cueText = t;
    invalidate(false);
}

IWindow* TextEdit::getTooltipWindow(Point const&)
{
    if (!hintSource)
        return nullptr;
    string h = hintSource->hint();
    return h.empty() ? nullptr : createTooltip(h);
}

// The preferred width is a minimum that a larger w overrides; the height is fixed by the font.
// With a W 11 wide, 5 characters, a text height of 13 and widgetE() of 1, the size is 55 + 2 + 4 =
// 61 by 13 + 2 + 3 = 18.
Point TextEdit::computeSize(int w, int)
{
    if (cached.x == 0 && cached.y == 0) {
        Reference<IDC> dc(createMeasuringDC());
        dc->selectFont(font);
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        dc->getTextMetrics(&tm);
        int e = widgetE();
        cached = Point(dc->getTextExtent(string("W")).x * widthChars + 2 * e + 4, tm.tmHeight + 2 * e + 3);
    }
    return Point(w > cached.x ? w : cached.x, cached.y);
}

int TextEdit::getBaseline(int)
{
    return computeSize(0, 0).y - (widgetE() + 2);
}

void TextEdit::dpiChanged()
{
    cached = Point();
}

int TextEdit::getDialogCode(MSG* msg)
{
    int code = partner ? partner->getDialogCode(msg) : 0;
    // A dialog would otherwise use the left and right arrows to move between controls, and the
    // caret would not get them.
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) &&
        (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT))
        code |= DLGC_WANTALLKEYS;
    return code;
}

void TextEdit::paint(IDC* dc)
{
    Rect c = getBounds();
    Rect in = c;
    in.narrow(textInsets());
    dc->setBkMode(TRANSPARENT);
    fillColor(dc, c, editable && isEnabled() ? background : SysColor(COLOR_BTNFACE));
    if (!cueText.empty() && text.empty()) {
        // One cue font serves every edit, and the extra reference keeps it for the life of the
        // program. If creating it fails the pointer stays null, the default italic font is used
        // and the next paint tries again.
        static IFont* cueFont = nullptr;
        if (!cueFont) {
            cueFont = createFont(12, false, true, false, DEFAULT_CHARSET);
            if (cueFont)
                cueFont->retain();
        }
        dc->selectFont(cueFont ? cueFont : getDefaultItalicFont());
        TEXTMETRICA tm;
        memset(&tm, 0, sizeof tm);
        dc->getTextMetrics(&tm);
        dc->setTextColor(SysColor(COLOR_BTNSHADOW));
        dc->textOut(in.left, in.top + (in.height() - tm.tmHeight) / 2, cueText);
    }
    dc->setTextColor(isEnabled() ? textColour : Color(SysColor(COLOR_GRAYTEXT)));
    dc->selectFont(font);
    TEXTMETRICA tm;
    memset(&tm, 0, sizeof tm);
    dc->getTextMetrics(&tm);
    int y = in.top + (in.height() - tm.tmHeight) / 2;
    drawSunkenBorder(dc, c);
    string shown = displayedText();
    int count = (int)shown.size();
    if (first < count)
        dc->drawText(in.left, y, shown.c_str() + first, count - first, in.width(), false, true);
    int lo = anchor < selEnd ? anchor : selEnd;
    int hi = anchor < selEnd ? selEnd : anchor;
    int ne = (int)extents.size();
    // The text is already drawn in its normal colour; the selected part is painted over it.
    // Requiring hi <= ne skips the highlight while the extents do not cover the selection.
    if (lo != hi && hi > first && hi <= ne) {
        if (lo < first)
            lo = first;
        // The start is measured from `first`. With characters 10 wide, first 2 and a selection
        // from 3 to 5, x is 10 right of the inner edge and w is 50 - 30 = 20, cut where it would
        // pass the right edge.
        int x = in.left - (first > 0 ? extents[first - 1] : 0) + (lo > 0 ? extents[lo - 1] : 0);
        int w = extents[hi - 1] - (lo > 0 ? extents[lo - 1] : 0);
        if (in.right - x < w)
            w = in.right - x;
        fillColor(dc, Rect(Point(x - 1, c.top + 2), Point(w + 1, c.height() - 5)), SysColor(COLOR_HIGHLIGHT));
        dc->setTextColor(SysColor(COLOR_HIGHLIGHTTEXT));
        dc->drawText(x, y, shown.c_str() + lo, hi - lo, w, false, true);
    }
    measure();
}
