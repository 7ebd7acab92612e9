#pragma once
// Drawing helpers and the plain selection event shared by the table window's files.
#include <windows.h>

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/window/window.h"

namespace table_draw {
const Color selectedColor(157, 192, 234);

inline Color sysColor(int index)
{
    COLORREF c = GetSysColor(index);
    return Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline void fill(IDC* dc, const Rect& r, Color c)
{
    Reference<IBrush> b(createSolidBrush(c));
    dc->fillRect(r, b);
}

inline void hline(IDC* dc, int x1, int x2, int y, Color c)
{
    Rect r;
    r.left = x1, r.right = x2, r.top = y, r.bottom = y + 1;
    fill(dc, r, c);
}

inline void vline(IDC* dc, int x, int y1, int y2, Color c)
{
    Rect r;
    r.left = x, r.right = x + 1, r.top = y1, r.bottom = y2;
    fill(dc, r, c);
}

inline string join(const char* prefix, const string& text)
{
    string out(prefix);
    out += text;
    return out;
}

inline bool keyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// A plain event for selection listeners.
class SelectionEvent : public IEvent {};

}  // namespace table_draw
