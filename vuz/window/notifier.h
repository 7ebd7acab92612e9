#pragma once
// The window notifier: listeners registered per window under a code (by
// convention a Windows message number) and a value (a notification code).
// Removing a listener while a notification runs is safe: each entry carries a
// pin count, and a notification pins the entries it is about to visit.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/vector.h"

class IWindow;

class RUVELO_EXPORT WindowNotifier : public virtual IBase {
public:
    WindowNotifier();
    ~WindowNotifier() override;
    virtual void addListener(IWindow* window, EventListener* listener, int code, int value);
    virtual void removeListener(IWindow* window, EventListener* listener, int code, int value);
    virtual void removeAll(IWindow* window);
    virtual void notify(IWindow* window, int code, int value, IEvent* event);

    // Number of live entries of a window (tests and diagnostics).
    unsigned countListeners(IWindow* window);

    struct Entry;
    struct Node;

private:
    Node* findNode(IWindow* window, bool make);
    void unpin(Node* node, Entry* entry);
    void dropNodeIfEmpty(IWindow* window);

    // Ordered by window pointer value.
    vector<Node*> nodes;
};

RUVELO_EXPORT WindowNotifier* getWindowNotifier();
