// The item and setup containers, the alias and the shared pieces of the kinds: path
// setters, the default name and the window makers.
#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/predicate/predicate.h"
#include "gen/service/cservice.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/container_kinds.h"
#include "gen/type/container_windows.h"
#include "gen/slots/action_kinds.h"
#include "gen/type/containers.h"
#include "gen/type/descriptor_object.h"

namespace {

// Holds the containers for a single object, for a setup manager and for a link to another
// container, with the helpers the other kinds share. An item makes its holder in init(), or later,
// in start() or on request, if it has a predicate. A setup makes its manager in resolve(), and an
// alias looks its target up afresh at each opening. The window makers kept here start out null and
// are replaced as a set.
ContainerWindowMakers makers = {nullptr, nullptr, nullptr, nullptr, nullptr};

// The type whose object the setup manager being made asks for: the manager takes a
// plain creator function and calls it at once, inside its constructor.
CType* setupObjectType = nullptr;

void* createSetupObject(const nv::message&)
{
    // The void pointer carries an IObject address, so the receiver must cast it back to IObject.
    // With no type set the result is null.
    IObject* o = setupObjectType ? setupObjectType->createObject() : nullptr;
    return static_cast<void*>(o);
}

}  // namespace

void setContainerWindowMakers(const ContainerWindowMakers& m)
{
    makers = m;
}

const ContainerWindowMakers& containerWindowMakers()
{
    return makers;
}

void setContainerPath(CType* type, unsigned a, unsigned b, unsigned c)
{
    // Three parts and a closing end mark. path(5, 7) is stored as 5, 7, 0xFFFFFFFF, 0xFFFFFFFF,
    // and a reader that stops at the first mark sees two parts.
    uint32_t* p = newPath(4);
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = 0xFFFFFFFFu;
    // A path the type does not own belongs to someone else and is just replaced, not freed.
    if (type->ownsPath)
        freePath(type->path);
    type->path = p;
    type->ownsPath = true;
}

void copyContainerPath(CType* to, const CType* from)
{
    // The two types must differ: the target's path is freed before the source's is read.
    if (to->ownsPath)
        freePath(to->path);
    to->path = nullptr;
    to->ownsPath = true;
    if (!from->path)
        return;
    // Counts the parts before the first end mark. For 5, 7 and two marks n is 2, and three words
    // are copied: the parts and one mark.
    uint32_t n = 0;
    while (from->path[n] != 0xFFFFFFFFu)
        ++n;
    to->path = newPath(n + 1);
    memcpy(to->path, from->path, (n + 1) * sizeof(uint32_t));
}

void applyDefaultName(CType* type)
{
    // A name set in any of the three ways wins over the title.
    if (type->nameText || type->nameSlot || type->nameSlotName)
        return;
    type->nameText = dupText(type->title);
    type->nameSlot = nullptr;
}

bool containerPredicateHolds(CType* type)
{
    return !type->predicate || type->predicate->evaluate(nullptr);
}

void addOpenButton(CType* type, IWindow* window, IObject* object)
{
    // A null object is normal here, as for a container not yet initialised or already stopped, and
    // simply means no button.
    if (!window || !object)
        return;
    getServiceHost()->addToolbarButton(window, string(orEmpty(type->title)), object);
}

// ---- item ----------------------------------------------------------------------------------

CItem::CItem(const char* t)
    : started(false), stopped(false), autorefresh(0), refreshFilter(0), setCommand(kCommandNotGiven),
      getCommand(kCommandNotGiven), autostart(false)
{
    title = dupText(t);
}

CItem::~CItem()
{}

CItem* citem(const char* title)
{
    return new CItem(title);
}

CItem& CItem::path(unsigned a, unsigned b, unsigned c)
{
    setContainerPath(this, a, b, c);
    return *this;
}

CItem& CItem::path(unsigned a, unsigned b)
{
    return path(a, b, 0xFFFFFFFFu);
}

void CItem::makeHolder()
{
    // Several methods call this without checking first, so it must be harmless to repeat, and it
    // must not make a holder after stop().
    if (holder || stopped)
        return;
    IObject* object = createObject();
    holder = createObjectHolder(object, CType::path, false);
    if (autorefresh)
        holder->setPolling(autorefresh, refreshFilter);
    if (setCommand != kCommandNotGiven)
        holder->setSetCommand(setCommand, true);
    if (getCommand != kCommandNotGiven)
        holder->setGetCommand(getCommand, true);
    // Comes last so that it overrides a set command given above: a read-only item has none even if
    // setCommand was filled in.
    if (readOnly)
        holder->setSetCommand(0xFFFFFFFFu, false);
}

void CItem::loadHolder()
{
    if (!holder)
        return;
    Reference<ObjectHolder> hold(holder);
    if (!holder->activate())
        holder->get(0);
}

void CItem::resolve()
{
    if (resolved)
        return;
    applyDefaultName(this);
    CType::resolve();
}

void CItem::init(Skin* s)
{
    // With a predicate the holder waits, since start() is where the condition is first evaluated.
    CType::init(s);
    if (!predicate)
        makeHolder();
}

void CItem::start()
{
    if (predicate) {
        // Returning here leaves started false, so an item whose condition fails counts as not
        // started.
        if (!predicate->evaluate(nullptr))
            return;
        makeHolder();
    }
    if (autostart)
        loadHolder();
    started = true;
}

IObject* CItem::defaultObject()
{
    if (!holder) {
        // Without a predicate, a missing holder means that init() has not run or stop() has, and
        // there is nothing to hand out.
        if (!predicate || stopped)
            return nullptr;
        makeHolder();
        bool loaded = false;
        if (started) {
            loadHolder();
            loaded = true;
        }
        // An autostart item that has not started stays unloaded, because start() will load it.
        // Otherwise this is the load, and the flag prevents a second one.
        if (!autostart && !loaded)
            loadHolder();
    } else if (!autostart) {
        // Without autostart, start() loads nothing, so the load happens on request.
        loadHolder();
    }
    return holder ? holder->getObject() : nullptr;
}

void CItem::addToTableWindow(IWindow* window)
{
    if (!containerPredicateHolds(this))
        return;
    // The condition may hold now although it failed in start(), so the holder may still have to be
    // made. It stays null after stop().
    makeHolder();
    if (!holder)
        return;
    loadHolder();
    addOpenButton(this, window, holder->getObject());
}

IWindow* CItem::makeWindow(bool page)
{
    if (!containerPredicateHolds(this))
        return nullptr;
    return CType::createWindow(defaultObject(), page);
}

void CItem::stop()
{
    CType::stop();
    stopped = true;
    holder = nullptr;
}

// ---- setup ---------------------------------------------------------------------------------

CSetup::CSetup(const char* t) : stopped(false)
{
    title = dupText(t);
}

CSetup::~CSetup()
{}

CSetup* csetup(const char* title)
{
    return new CSetup(title);
}

CSetup& CSetup::path(unsigned a, unsigned b, unsigned c)
{
    setContainerPath(this, a, b, c);
    return *this;
}

CSetup& CSetup::path(unsigned a, unsigned b)
{
    return path(a, b, 0xFFFFFFFFu);
}

void CSetup::resolve()
{
    if (resolved)
        return;
    applyDefaultName(this);
    CType::resolve();
    if (manager || stopped)
        return;
    setupObjectType = this;
    manager = createSetupManager(createSetupObject, CType::path);
    // Cleared at once, so a later call of the creator yields null and not an object of the wrong
    // setup.
    setupObjectType = nullptr;
}

IObject* CSetup::defaultObject()
{
    return manager ? manager->getObject() : nullptr;
}

void CSetup::addToTableWindow(IWindow* window)
{
    addOpenButton(this, window, defaultObject());
}

IWindow* CSetup::makeWindow(bool page)
{
    return createWindow(defaultObject(), page);
}

IWindow* CSetup::createWindow(IObject*, bool)
{
    // The object argument is ignored; what counts is the manager, which is gone after stop().
    if (!manager)
        return nullptr;
    return makers.setupWindow ? makers.setupWindow(this) : nullptr;
}

void CSetup::stop()
{
    CType::stop();
    stopped = true;
    manager = nullptr;
}

// ---- alias ---------------------------------------------------------------------------------

ContainerLink::ContainerLink()
    : group(nullptr), service(nullptr), container(nullptr), openInPlace(false)
{}

ContainerLink::~ContainerLink()
{
    freeText(group);
    freeText(service);
    freeText(container);
}

void ContainerLink::set(const char* g, const char* s, const char* c)
{
    // The copies are made before the old texts are freed, so the arguments may be the link's own
    // fields.
    char* ng = dupText(g);
    char* ns = dupText(s);
    char* nc = dupText(c);
    freeText(group);
    freeText(service);
    freeText(container);
    group = ng;
    service = ns;
    container = nc;
}

Reference<IWindowProducer> ContainerLink::resolve()
{
    IService* target = getService(group, service);
    if (!target) {
        cout << "ERROR: no service " << orEmpty(service) << "!" << endl;
        return nullptr;
    }
    // A link without a container name opens the service itself.
    if (!container)
        return target;
    // Containers are looked up in a DescriptorService; another kind of service ends in the "no
    // ctype" message below.
    DescriptorService* d = dynamic_cast<DescriptorService*>(target);
    CType* c = d ? d->findContainer(container) : nullptr;
    if (!c) {
        cout << "ERROR: no ctype " << container << "!" << endl;
        return nullptr;
    }
    // With no values to set, the container's own object is preferred, and the producer is the
    // fallback for a container that has none.
    if (!rules.size()) {
        if (IObject* o = c->defaultObject())
            return o;
        return d->findProducer(container);
    }
    Reference<IObject> object(c->defaultObject());
    // The rules need an object to write to, so a container without a default one is asked for a
    // new one.
    if (!object)
        object = c->newObject();
    if (!object)
        return d->findProducer(container);
    // The defaults go in before the rules; the other way round they would wipe out the values just
    // set.
    object->setToDefaults();
    if (!applySetRules(rules, nullptr, nullptr, object.get(), nullptr))
        return nullptr;
    // The rules wrote to the object directly, so the map that owns it is told of the change.
    if (IGenericMap* map = dynamic_cast<IGenericMap*>(object->getOwner()))
        map->notifyChanged(object.get());
    // The returned reference is taken before the local one is released, which keeps a newly made
    // object alive.
    return Reference<IWindowProducer>(object.get());
}

CAlias::CAlias(const char* t)
{
    title = dupText(t);
    link.openInPlace = true;
}

CAlias::~CAlias()
{}

CAlias* calias(const char* title)
{
    return new CAlias(title);
}

void CAlias::stop()
{
    CType::stop();
    link.set(nullptr, nullptr, nullptr);
}

IWindow* CAlias::makeWindow(bool)
{
    // Resolved at each opening, so a target that was missing earlier can be found now. The
    // reference holds the producer while it makes its window.
    Reference<IWindowProducer> p(link.resolve());
    return p ? p->createWindow() : nullptr;
}
