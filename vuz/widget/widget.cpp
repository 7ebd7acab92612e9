// Shared widget helpers: the widget event, inner margins, the sunken frame, held
// listener lists and the CF_TEXT clipboard.
#include "vuz/widget/widget.h"

#include <windows.h>

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/pen.h"

// Widgets use these free functions to draw, to report events and to exchange text with other
// programs. An event starts in notifyListeners, which wraps its source in a WidgetEvent, and goes
// to fireEvent, which calls the listeners in list order. The lists belong to the callers. An entry
// made by addHeldListener owns one reference, which removeHeldListener or clearHeldListeners gives
// back.
IWidgetEvent::~IWidgetEvent()
{}

namespace {
class WidgetEvent : public IWidgetEvent {
public:
    explicit WidgetEvent(IBase* source) : source(source) {}
    IBase* getSource() override { return source.get(); }

private:
    Reference<IBase> source;
};
}

IWidgetEvent* createWidgetEvent(IBase* source)
{
    return new WidgetEvent(source);
}

unsigned long long& textMeasureCount()
{
    // Callers get a reference to this one total, so they can raise or reset it.
    static unsigned long long count = 0;
    return count;
}

int widgetE()
{
    return emToPixels(0.1f);
}

Insets textInsets()
{
    // With e = 1 the margins are 3, 2, 3, 3.
    int e = widgetE();
    return Insets(e + 2, e + 1, e + 2, e + 2);
}

void drawSunkenBorder(IDC* dc, Rect const& r)
{
    // Kept for the life of the process: every boxed widget draws with them.
    static IPen* highlight = nullptr;
    static IPen* shadow = nullptr;
    if (!highlight) {
        highlight = createPen(SysColor(COLOR_BTNHIGHLIGHT));
        shadow = createPen(SysColor(COLOR_BTNSHADOW));
        // A static pointer holds no reference by itself, so one is taken here.
        if (highlight)
            highlight->retain();
        if (shadow)
            shadow->retain();
    }
    dc->selectPen(highlight);
    dc->drawBottomRight(r);
    dc->selectPen(shadow);
    Rect inner = r;
    // The shadow rectangle is a pixel smaller, so it leaves the highlight's bottom and right lines
    // visible.
    inner.narrow(Insets(0, 0, 1, 1));
    dc->drawRect(inner);
}

void fillColor(IDC* dc, Rect const& r, Color const& c)
{
    Reference<IBrush> b(createSolidBrush(c));
    if (b)
        dc->fillRect(r, b);
}

void drawTopLeftColor(IDC* dc, Rect const& r, Color const& c)
{
    Reference<IPen> p(createPen(c));
    dc->selectPen(p);
    dc->drawTopLeft(r);
}

void drawBottomRightColor(IDC* dc, Rect const& r, Color const& c)
{
    Reference<IPen> p(createPen(c));
    dc->selectPen(p);
    dc->drawBottomRight(r);
}

void drawRectColor(IDC* dc, Rect const& r, Color const& c)
{
    Reference<IPen> p(createPen(c));
    dc->selectPen(p);
    dc->drawRect(r);
}

void notifyListeners(vector<EventListener*> const& listeners, IBase* source)
{
    Reference<IBase> hold(source);
    Reference<IWidgetEvent> event(createWidgetEvent(source));
    fireEvent(listeners, event);
}

void fireEvent(vector<EventListener*> const& listeners, IEvent* event)
{
    Reference<IEvent> hold(event);
    for (uint32_t i = 0; i < listeners.size(); ++i) {
        // A listener may remove itself inside onEvent, which drops the list's reference; this one
        // keeps it alive until the call returns.
        Reference<EventListener> l(listeners[i]);
        l->onEvent(event);
    }
}

void addHeldListener(vector<EventListener*>& list, EventListener* l)
{
    if (!l)
        return;
    l->retain();
    list.push_back(l);
}

void removeHeldListener(vector<EventListener*>& list, EventListener* l)
{
    for (uint32_t i = 0; i < list.size(); ++i) {
        if (list[i] == l) {
            // The entry goes before the release, which may destroy the listener. Removing A from
            // A, B, A leaves B, A.
            list.erase(list.begin() + i);
            l->release();
            return;
        }
    }
}

void clearHeldListeners(vector<EventListener*>& list)
{
    vector<EventListener*> old;
    // The caller's list is already empty when the releases run, so code they trigger finds no
    // half-released entries.
    old.swap(list);
    for (uint32_t i = 0; i < old.size(); ++i)
        old[i]->release();
}

bool copyTextToClipboard(void* windowHandle, string const& text)
{
    if (!OpenClipboard((HWND)windowHandle))
        return false;
    if (!EmptyClipboard()) {
        // An open clipboard stays blocked for other programs, so this exit closes it too.
        CloseClipboard();
        return false;
    }
    // SetClipboardData needs movable memory; the extra byte holds the terminator, so "abc" takes 4
    // bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (block) {
        char* p = (char*)GlobalLock(block);
        if (p) {
            memcpy(p, text.c_str(), text.size());
            p[text.size()] = 0;
            GlobalUnlock(block);
            // On success the system owns the block and it must not be freed here; on failure it is
            // still ours.
            if (!SetClipboardData(CF_TEXT, block))
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
    return true;
}

bool pasteTextFromClipboard(void* windowHandle, string* text)
{
    if (!OpenClipboard((HWND)windowHandle))
        return false;
    bool got = false;
    HANDLE h = GetClipboardData(CF_TEXT);
    if (h) {
        char const* p = (char const*)GlobalLock(h);
        if (p) {
            // The block's size bounds the text even when its terminator is missing.
            SIZE_T size = GlobalSize(h);
            SIZE_T n = 0;
            while (n < size && p[n])
                ++n;
            // The block belongs to the clipboard: its text is copied before closing, and the
            // handle is unlocked but not freed.
            text->assign(p, (uint32_t)n);
            GlobalUnlock(h);
            got = true;
        }
    }
    CloseClipboard();
    return got;
}
