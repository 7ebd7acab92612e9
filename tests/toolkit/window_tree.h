#pragma once
// Windows of a kind in a window tree, for tests that look for a widget a window made
// for itself (its table, its toolbar, its graph) without a handle on it.
#include <vector>

#include "vuz/window/window.h"

// Every window of that kind in the tree under w (w included), depth first.
template <class T>
void findAllIn(IWindow* w, std::vector<T*>& out)
{
    if (!w)
        return;
    if (T* t = dynamic_cast<T*>(w))
        out.push_back(t);
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        findAllIn<T>(c, out);
}

// The first window of that kind in the tree under w (w included), depth first; null
// when there is none.
template <class T>
T* findIn(IWindow* w)
{
    if (!w)
        return nullptr;
    if (T* t = dynamic_cast<T*>(w))
        return t;
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (T* t = findIn<T>(c))
            return t;
    return nullptr;
}
