/*
 * Keeps one process-wide tree of launcher entries and reports changes to it to a single listener.
 * The functions reach the tree through state(), which builds the root and its "More" group when
 * there is none, so no setup call is needed. Functions that change entries finish with changed(),
 * after the tree is complete, so the listener can read it at once.
 */
#include "api/launcher/launcher.h"

#include "api/launcher/launcher_group.h"
#include "foundation/listener_list.h"

namespace {

struct LauncherState {
    LauncherGroup* root = nullptr;  // held
    LauncherGroup* more = nullptr;  // held by the root
    EventListener* changed = nullptr;  // held
};

LauncherState& state()
{
    static LauncherState s;
    if (!s.root) {
        s.root = new LauncherGroup(string(), true);
        // The state holds a plain pointer, so the count is taken by hand; resetLauncher gives it
        // back.
        s.root->retain();
        // Always the root's last child: it takes the entries that do not fit. Entries
        // whose keys tie with it (the largest there is) still go before it.
        s.more = new LauncherGroup(string("More"), true);
        s.root->add(s.more, 0xFFFFFFFFu);
        s.root->keepLast(s.more);
    }
    return s;
}

void changed()
{
    LauncherState& s = state();
    if (!s.changed)
        return;
    // The listener may replace itself during its own event, which releases the state's reference
    // to it.
    Reference<EventListener> hold(s.changed);
    Reference<IEvent> event(createEvent());
    s.changed->onEvent(event);
}

}  // namespace

void addToLauncher(EventListener* listener, const string& text, IIcon*, unsigned order)
{
    // An entry made for a listener shows no icon.
    Reference<IMenuEntry> entry(new LauncherItem(text, nullptr, listener));
    addToLauncher(entry, order);
}

void addToLauncher(IMenuEntry* entry, unsigned order)
{
    if (!entry)
        return;
    Reference<IMenuEntry> hold(entry);
    LauncherState& s = state();
    s.root->add(entry, order);
    s.more->add(entry, order);
    changed();
}

IMenuEntry* findLauncherGroup(const string& name, unsigned order)
{
    LauncherState& s = state();
    string text;
    for (unsigned i = 0; i < s.root->getCount(); ++i) {
        IMenuEntry* c = s.root->getChild(i);
        c->getName(text);
        if (text == name)
            return c;
    }
    // The order matters only here, when a group is made. After the return the root keeps it alive,
    // and the caller gets an uncounted pointer.
    Reference<IMenuEntry> group(new LauncherGroup(name, name == "More"));
    s.root->add(group, order);
    changed();
    return group;
}

void setLauncherEntryVisible(IMenuEntry* entry, bool visible)
{
    state().root->setVisible(entry, visible);
    changed();
}

void addEntryToLauncherGroup(IMenuEntry* entry, const string& group, unsigned order)
{
    if (!entry)
        return;
    IMenuEntry* g = findLauncherGroup(group, order);
    g->add(entry, order);
    // Only the step from no children to one shows the group; later additions leave its visibility
    // as it is.
    if (g->getCount() == 1)
        state().root->setVisible(g, true);
    changed();
}

void removeFromLauncherGroup(const string& group, IMenuEntry* entry)
{
    IMenuEntry* g = findLauncherGroup(group, 0);
    g->remove(entry);
    if (g->getCount() == 0)
        state().root->setVisible(g, false);
    changed();
}

void setLauncherGroupIcon(const string& group, IIcon* icon, unsigned order)
{
    // A group that does not exist yet is made, so an icon can be set before the first entry
    // arrives.
    findLauncherGroup(group, order)->setIcon(icon);
    changed();
}

IMenuEntry* getLauncherRoot()
{
    return state().root;
}

IMenuEntry* getLauncherMore()
{
    return state().more;
}

void setLauncherChangeListener(EventListener* listener)
{
    LauncherState& s = state();
    // Retained before the old one is released, so that setting the same listener again cannot free
    // it.
    if (listener)
        listener->retain();
    if (s.changed)
        s.changed->release();
    s.changed = listener;
}

void resetLauncher()
{
    LauncherState& s = state();
    LauncherGroup* root = s.root;
    // Cleared before the release, so that a call made while the tree is torn down does not reach
    // the old root. The change listener is kept.
    s.root = nullptr;
    s.more = nullptr;
    if (root)
        root->release();
}
