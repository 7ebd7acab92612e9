/*
 * Plain arithmetic behind the strip: sizes become places, a pointer position becomes an insert
 * position, and that becomes the index where the dragged entry ends. Hidden applets keep their
 * index, so results match the caller's list entry by entry. Nothing is stored between calls.
 */
#include "api/dashboard/dashboard_order.h"

vector<DashboardPlace> dashboardLayout(const Rect& c, const vector<Point>& sizes)
{
    vector<DashboardPlace> out;
    int32_t available = c.width() - DASHBOARD_LEFT_MARGIN - DASHBOARD_RIGHT_MARGIN;
    int32_t x = c.right - DASHBOARD_RIGHT_MARGIN;
    for (uint32_t i = 0; i < sizes.size(); ++i) {
        // The size is asked with the width still available; the caller measured it so.
        Point m = sizes[i];
        // In a client area from 0 to 200, applets 50 and 60 wide start at 146 and 82 (200 - 4 -
        // 50, then 146 - 4 - 60). A hidden applet still moves x, so those after it hide too.
        x -= m.x;
        DashboardPlace p;
        p.shown = x >= c.left;
        if (p.shown)
            p.bounds = Rect(Point(x, c.top + (c.height() - m.y) / 2), m);
        out.push_back(p);
        available -= m.x;
        if (available < 0)
            available = 0;
        x -= DASHBOARD_GAP;
    }
    return out;
}

int32_t dashboardInsertPosition(const vector<Point>& extents, int32_t x)
{
    int32_t position = -1;
    for (int32_t i = static_cast<int32_t>(extents.size()) - 1; i >= 0; --i) {
        Point e = extents[static_cast<uint32_t>(i)];
        if (e.x > e.y)
            continue;  // hidden
        // With extents 146-196 and 82-142, x = 90 gives 2, x = 130 gives 1 and x = 180 gives 0.
        int32_t centre = (e.x + e.y) / 2;
        if (x < centre)
            return i + 1;
        position = i;
        if (x < e.y)
            break;
    }
    return position;
}

int32_t dashboardMoveTarget(int32_t dragged, int32_t position, int32_t count)
{
    if (dragged < 0 || dragged >= count || position < 0)
        return dragged;
    // Of two entries, entry 0 dropped at position 2 ends at index 1.
    if (position > count)
        position = count;
    // Inserted before the entry at position, then the original taken out.
    return position > dragged ? position - 1 : position;
}

vector<uint32_t> dashboardIds(const string* previous, uint32_t n)
{
    vector<uint32_t> ids;
    if (previous)
        ids = unpackDashboardIds(*previous);
    ids.resize(n, 0xFFFFFFFFu);
    return ids;
}

string packDashboardIds(const vector<uint32_t>& ids)
{
    string out;
    out.reserve(ids.size() * 4);  // one block, not a copy every few ids
    for (uint32_t i = 0; i < ids.size(); ++i) {
        char b[4] = {static_cast<char>(ids[i] & 0xFF), static_cast<char>((ids[i] >> 8) & 0xFF),
                     static_cast<char>((ids[i] >> 16) & 0xFF), static_cast<char>((ids[i] >> 24) & 0xFF)};
        out.append(b, 4);
    }
    return out;
}

vector<uint32_t> unpackDashboardIds(const string& bytes)
{
    vector<uint32_t> ids;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // The top byte is widened before its shift, since a value of 0x80 or more would reach the sign
    // bit of an int.
    for (uint32_t i = 0; i + 4 <= bytes.size(); i += 4)
        ids.push_back(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<uint32_t>(p[i + 3]) << 24));
    return ids;
}
