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

}  // namespace panes
