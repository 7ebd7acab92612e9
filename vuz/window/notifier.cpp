#include "vuz/window/notifier.h"

#include "foundation/assert.h"
#include "vuz/window/window.h"

struct WindowNotifier::Entry {
    EventListener* listener;  // held
    int code;
    int value;
    int pins;
    // Set by the removal that dropped the registration's own pin, so a second
    // removal during the same notification cannot drop a notification's pin.
    bool removed;
};

struct WindowNotifier::Node {
    IWindow* window;
    vector<Entry*> entries;  // registration order
};

WindowNotifier::WindowNotifier()
{}

WindowNotifier::~WindowNotifier()
{
    for (unsigned i = 0; i < nodes.size(); ++i) {
        Node* n = nodes[i];
        for (unsigned j = 0; j < n->entries.size(); ++j) {
            n->entries[j]->listener->release();
            delete n->entries[j];
        }
        delete n;
    }
}

// Binary search over the nodes ordered by window address.
static unsigned lowerBound(vector<WindowNotifier::Node*> const& nodes, IWindow* window,
                           IWindow* (*key)(WindowNotifier::Node*))
{
    unsigned lo = 0, hi = nodes.size();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if ((uintptr_t)key(nodes[mid]) < (uintptr_t)window)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static IWindow* nodeWindow(WindowNotifier::Node* n)
{
    return n->window;
}

WindowNotifier::Node* WindowNotifier::findNode(IWindow* window, bool make)
{
    unsigned i = lowerBound(nodes, window, nodeWindow);
    if (i < nodes.size() && nodes[i]->window == window)
        return nodes[i];
    if (!make)
        return nullptr;
    Node* n = new Node;
    n->window = window;
    nodes.insert(nodes.begin() + i, n);
    return n;
}

void WindowNotifier::dropNodeIfEmpty(IWindow* window)
{
    unsigned i = lowerBound(nodes, window, nodeWindow);
    if (i < nodes.size() && nodes[i]->window == window && nodes[i]->entries.size() == 0) {
        delete nodes[i];
        nodes.erase(nodes.begin() + i);
    }
}

void WindowNotifier::unpin(Node* node, Entry* entry)
{
    if (--entry->pins > 0)
        return;
    for (unsigned i = 0; i < node->entries.size(); ++i) {
        if (node->entries[i] == entry) {
            node->entries.erase(node->entries.begin() + i);
            break;
        }
    }
    EventListener* l = entry->listener;
    delete entry;
    l->release();
}

void WindowNotifier::addListener(IWindow* window, EventListener* listener, int code, int value)
{
    ASSERT(window != nullptr);
    Node* n = findNode(window, true);
    Entry* e = new Entry{listener, code, value, 1, false};
    listener->retain();
    n->entries.push_back(e);
}

void WindowNotifier::removeListener(IWindow* window, EventListener* listener, int code, int value)
{
    Node* n = findNode(window, false);
    if (!n)
        return;
    // Collect first: unpinning may erase entries from the list being walked.
    vector<Entry*> hits;
    for (unsigned i = 0; i < n->entries.size(); ++i) {
        Entry* e = n->entries[i];
        if (!e->removed && e->listener == listener && e->code == code && e->value == value)
            hits.push_back(e);
    }
    for (unsigned i = 0; i < hits.size(); ++i) {
        hits[i]->removed = true;
        unpin(n, hits[i]);
    }
    dropNodeIfEmpty(window);
}

void WindowNotifier::removeAll(IWindow* window)
{
    Node* n = findNode(window, false);
    if (!n)
        return;
    vector<Entry*> hits;
    for (unsigned i = 0; i < n->entries.size(); ++i)
        if (!n->entries[i]->removed)
            hits.push_back(n->entries[i]);
    for (unsigned i = 0; i < hits.size(); ++i) {
        hits[i]->removed = true;
        unpin(n, hits[i]);
    }
    dropNodeIfEmpty(window);
}

void WindowNotifier::notify(IWindow* window, int code, int value, IEvent* event)
{
    Node* n = findNode(window, false);
    if (!n)
        return;
    vector<Entry*> visit;
    for (unsigned i = 0; i < n->entries.size(); ++i) {
        n->entries[i]->pins++;
        visit.push_back(n->entries[i]);
    }
    // The node lives as long as one of its entries is pinned, so it cannot go
    // away under this loop even when listeners remove everything.
    for (unsigned i = 0; i < visit.size(); ++i) {
        Entry* e = visit[i];
        // An entry removed by an earlier listener of this notification is still
        // visited; it goes once the visit has passed it.
        if ((e->code == code || e->code == 0) && (e->value == value || e->value == 0))
            e->listener->onEvent(event);
        unpin(n, e);
    }
    dropNodeIfEmpty(window);
}

unsigned WindowNotifier::countListeners(IWindow* window)
{
    Node* n = findNode(window, false);
    if (!n)
        return 0;
    unsigned c = 0;
    for (unsigned i = 0; i < n->entries.size(); ++i)
        if (!n->entries[i]->removed)
            ++c;
    return c;
}

WindowNotifier* getWindowNotifier()
{
    static WindowNotifier* notifier = [] {
        WindowNotifier* n = new WindowNotifier;
        n->retain();
        return n;
    }();
    return notifier;
}
