#pragma once
// A child window whose answers are scripted: per axis, a size query of 0 gives
// its minimum, 16384 its maximum, -1 its natural size and an offered extent the
// extent brought inside [minimum, maximum]. Its baseline is a fixed distance
// from the top (the height itself when unset). It records every query.
#include <vector>

#include "vuz/window/window.h"

namespace panetest {

class Scripted : public IWindow {
public:
    Scripted(Point least, Point natural, Point most) : least(least), natural(natural), most(most) {}

    Point computeSize(int w, int h) override
    {
        queries.push_back(Point(w, h));
        return Point(axis(w, least.x, natural.x, most.x), axis(h, least.y, natural.y, most.y));
    }
    int getBaseline(int h) override { return baseline < 0 ? h : baseline; }
    void layout() override { ++layouts; }

    Rect bounds() { return getBounds(); }

    static int axis(int v, int lo, int nat, int hi)
    {
        if (v == 0)
            return lo;
        if (v == 0x4000)
            return hi;
        if (v == -1)
            return nat;
        return v < lo ? lo : (v > hi ? hi : v);
    }

    Point least, natural, most;
    int baseline = -1;
    int layouts = 0;
    std::vector<Point> queries;
};

// A child of fixed size: minimum, natural and maximum all the same.
inline Scripted* fixed(int w, int h)
{
    return new Scripted(Point(w, h), Point(w, h), Point(w, h));
}
// A child that stretches from its minimum up to `most`.
inline Scripted* stretchy(Point least, Point most)
{
    return new Scripted(least, least, most);
}

}  // namespace panetest
