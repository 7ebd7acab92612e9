/*
 * Makes top-level probes, setting their bounds before creating the window.
 */
#include "tests/toolkit/test_windows.h"

namespace testwin {
int live = 0;

Probe* makeTop(Rect const& bounds, char const* name)
{
    Probe* w = new Probe(TOP, name);
    w->setBounds(nullptr, bounds, 0);
    w->create(nullptr);
    return w;
}
}
