/*
 * Gathers children for the panes and keeps the pass counters on which their remembered sizes
 * depend. A remembered size counts only while a pass is active and its generation matches.
 */
#include "vuz/panes/pane_common.h"

namespace panes {

void childrenOf(IWindow* w, vector<IWindow*>& out, bool visibleOnly)
{
    out.clear();
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (!visibleOnly || c->isVisible())
            out.push_back(c);
}

IWindow* childAt(IWindow* w, unsigned i)
{
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (i-- == 0)
            return c;
    return nullptr;
}

namespace {
unsigned passDepth = 0;
// Starts at 1 because empty slots carry generation 0 and must not match.
unsigned passGeneration = 1;
}  // namespace

LayoutPass::LayoutPass()
{
    if (passDepth++ == 0)
        ++passGeneration;
}

LayoutPass::~LayoutPass()
{
    // Only the outermost pass moves the generation, so nested layouts keep using the sizes already
    // found.
    if (--passDepth == 0)
        ++passGeneration;
}

bool LayoutPass::active()
{
    return passDepth > 0;
}

unsigned LayoutPass::generation()
{
    return passGeneration;
}

bool SizeCache::find(int w, int h, Point& out) const
{
    if (!LayoutPass::active())
        return false;
    unsigned g = LayoutPass::generation();
    for (Slot const& s : slots)
        if (s.generation == g && s.w == w && s.h == h) {
            out = s.size;
            return true;
        }
    return false;
}

void SizeCache::store(int w, int h, Point size)
{
    if (!LayoutPass::active())
        return;
    // Slots are reused in turn: a fifth distinct query replaces the oldest.
    Slot& s = slots[next++ % 4];
    s.generation = LayoutPass::generation();
    s.w = w;
    s.h = h;
    s.size = size;
}

}  // namespace panes
