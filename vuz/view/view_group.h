#pragma once
// ViewGroup: the views that edit one object in one form. The form loads, refreshes,
// checks and commits them together; the group keeps them current while the object
// changes on the router, and counts the host-name look-ups a validation started.
#include <stdint.h>

#include "api/object/object.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "vuz/view/view.h"

class RUVELO_EXPORT ViewGroup : public virtual IBase {
public:
    ViewGroup(IObject* object, IObjectOwner* owner);
    ~ViewGroup() override;
    ViewGroup(const ViewGroup&) = delete;
    ViewGroup& operator=(const ViewGroup&) = delete;

    // Adds the view under the name (null allowed); the group keeps its own copy.
    virtual void add(const char* name, IView* view);
    // The first view added under exactly that name, or null.
    virtual IView* find(const char* name);
    virtual IObject* object();
    // True when every enabled, visible view is acceptable. Otherwise fills the caption
    // and text of the first one that is not, starts the resolution of each such view
    // and returns false.
    virtual bool validate(string& caption, string& text);
    // While resolutions of the last validate run: keeps the listener, called once when
    // the last one ends, and returns true. Otherwise false, nothing kept.
    virtual bool setListener(EventListener* listener);
    virtual void cancel();
    virtual bool anyModified();
    virtual void loadAll();
    virtual void commitAll();
    virtual void updateAll();

    uint32_t pendingCount() const { return pending; }
    uint32_t size() const;

private:
    void onObjectEvent(IEvent* event);
    void onResolved(IEvent* event);

    struct Entries;
    Entries* entries;
    Reference<IObject> edited;
    Reference<IObjectOwner> owner;
    Reference<EventListener> objectListener;
    Reference<EventListener> completion;
    Reference<EventListener> resolvedCallback;
    uint32_t pending;
};

// A new group (count 0) for the object; with an owner, it follows the object's events.
RUVELO_EXPORT ViewGroup* createViewGroup(IObject* object, IObjectOwner* owner);
