/*
 * Turns a descriptor, given as constructor arguments or as a parsed node, into a service with
 * launcher entries and windows. CService is a thin builder: it creates and registers a
 * DescriptorService, then fills it. init looks up the skins, initialises the containers and builds
 * the producers; start tests the predicate and starts the containers; hook2 stops them. The lists
 * producers and containers share their indices, so a slot without a producer holds null. Windows
 * are made on demand by createWindow, or by a ContainerProducer for a single later container.
 */
#include "gen/service/cservice.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/provider.h"
#include "gen/holders/js_node.h"
#include "gen/predicate/predicate.h"
#include "gen/service/service_host.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/type/container_reader.h"
#include "gen/type/ctype.h"

namespace {

const uint32_t kDefaultPrio = 500;

// Two null texts do not count as equal, so an untitled container is never found by title.
bool sameText(const char* a, const char* b)
{
    return a && b && strcmp(a, b) == 0;
}

// A descriptor text replacing an earlier one of the same key.
void takeText(const char*& field, const JSNode* value)
{
    // A value of another kind leaves the earlier text in place. The field must hold an owned text
    // or null, because it is freed here.
    if (value->kind != JS_STRING)
        return;
    freeText(field);
    field = value->dupText();
}

}  // namespace

// ---- DescriptorService ------------------------------------------------------------

DescriptorService::DescriptorService(const char* g, const char* n, const char* t, uint32_t p, bool owns)
    : group(g), name(n), title(t), prio(p), predicate(nullptr), disabled(false), selector(false),
      nonpublic(false), ownsTexts(owns), icon(0), groupIcon(0), nameSkin(nullptr), groupSkin(nullptr),
      shortName(makeShortName(t))
{}

DescriptorService::~DescriptorService()
{
    // Texts given to the CService constructors that take plain arguments are borrowed and must
    // outlive the service; those read from a node are its own.
    if (ownsTexts) {
        freeText(group);
        freeText(name);
        freeText(title);
    }
    // Someone else may still hold a reference to a producer, so each one has to let go of its
    // container before the containers are deleted below.
    for (ContainerProducer* p : producers)
        if (p) {
            p->forgetContainer();
            p->release();
        }
    for (uint32_t i = containers.size(); i > 0; --i)
        delete containers[i - 1];
    delete predicate;
}

void* DescriptorService::cast(unsigned id)
{
    return id == CAST_OBJECT ? static_cast<IService*>(this) : nullptr;
}

IWindow* DescriptorService::createWindowFor(void*)
{
    return nullptr;
}

string DescriptorService::getType()
{
    return string("srvc");
}

string DescriptorService::getSubtype()
{
    return shortName;
}

uint32_t DescriptorService::getProducerID()
{
    return 0xFFFFFFFFu;
}

// Takes ownership. Setting the same predicate again must not delete it, and null removes the
// condition.
void DescriptorService::setPredicate(Predicate* p)
{
    if (p != predicate)
        delete predicate;
    predicate = p;
}

// Takes ownership; the destructor deletes the container. Null is ignored.
void DescriptorService::addContainer(CType* container)
{
    if (!container)
        return;
    containers.push_back(container);
    container->resolve();
}

CType* DescriptorService::findContainer(const char* text)
{
    for (CType* c : containers)
        if (sameText(c->title, text))
            return c;
    return nullptr;
}

// Null or the title of the first container means the service itself. Later containers get their
// producers in init, so before that they yield null.
IWindowProducer* DescriptorService::findProducer(const char* text)
{
    if (!text || (!containers.empty() && sameText(containers[0]->title, text)))
        return this;
    for (uint32_t i = 1; i < containers.size(); ++i)
        if (sameText(containers[i]->title, text))
            return i < producers.size() ? producers[i] : nullptr;
    return nullptr;
}

// Evaluated anew on each call. A service has no remote object to offer, so the predicate is given
// null.
bool DescriptorService::predicateHolds()
{
    return !predicate || predicate->evaluate(nullptr);
}

// Before init there is no nameSkin, and the default skin stands in.
Skin* DescriptorService::containerSkin(CType* container)
{
    if (!container->title || !nameSkin)
        return getDefaultSkin();
    return nameSkin->find(container->title);
}

void DescriptorService::init()
{
    if (disabled)
        return;
    // Skins are nested: the name is looked up inside the group's skin, or at the top level without
    // a group. This has to come first, because containerSkin and putInLauncher use the results.
    Skin* current = getCurrentSkin();
    if (group) {
        groupSkin = current->find(group);
        nameSkin = name ? groupSkin->find(name) : getDefaultSkin();
    } else {
        groupSkin = getDefaultSkin();
        nameSkin = name ? current->find(name) : getDefaultSkin();
    }
    for (CType* c : containers)
        c->init(containerSkin(c));
    // A service with a predicate waits for start, where the predicate is evaluated.
    if (!predicate)
        putInLauncher();
    // A second init (another session in the same process) starts the list afresh.
    for (ContainerProducer* p : producers)
        if (p)
            p->release();
    producers.clear();
    for (uint32_t i = 0; i < containers.size(); ++i) {
        ContainerProducer* p = nullptr;
        // The first container is opened through the service itself and an untitled one cannot be
        // addressed, so both get null. Titles "A", none, "C" give null, null and a producer for
        // "C".
        if (i > 0 && containers[i]->title) {
            p = new ContainerProducer(shortName, containers[i]);
            // This reference belongs to the list; the next init or the destructor gives it back.
            p->retain();
        }
        producers.push_back(p);
    }
}

void DescriptorService::start()
{
    if (disabled)
        return;
    // When the predicate fails, neither the launcher entry nor the containers are started.
    if (predicate) {
        if (!predicate->evaluate(nullptr))
            return;
        putInLauncher();
    }
    for (CType* c : containers)
        c->start();
}

void DescriptorService::hook1()
{}

void DescriptorService::hook2()
{
    // Runs in reverse order and regardless of the predicate, so a container can be stopped without
    // having been started.
    for (uint32_t i = containers.size(); i > 0; --i)
        containers[i - 1]->stop();
}

void DescriptorService::putInLauncher()
{
    // Affects the launcher alone; getProducer and createWindow still work.
    if (nonpublic)
        return;
    IServiceHost* host = getServiceHost();
    Skin* groupEntry = groupSkin ? groupSkin : getDefaultSkin();
    Skin* nameEntry = nameSkin ? nameSkin : getDefaultSkin();
    string entryText = nameEntry->nameOr(string(name ? name : ""));
    // A grouped entry is added without its own icon and even without a name, while an ungrouped
    // one needs a name. The group icon is set even if a skin hides the entry.
    if (group) {
        string groupText = groupEntry->nameOr(string(group));
        if (!groupEntry->hidden && !nameEntry->hidden)
            host->addToLauncherGroup(this, groupText, entryText, prio);
        if (groupIcon != 0)
            host->setLauncherGroupIcon(groupText, groupIcon, prio);
        return;
    }
    if (!name || nameEntry->hidden)
        return;
    host->addToLauncher(this, entryText, icon, prio);
}

// Accepts the short name of the service or the "service/container" form built by
// ContainerProducer. Lengths are compared first, so a mere prefix does not match.
IWindowProducer* DescriptorService::getProducer(const string& text)
{
    if (text.length() == shortName.length() && memcmp(text.c_str(), shortName.c_str(), text.length()) == 0)
        return this;
    for (ContainerProducer* p : producers) {
        if (!p)
            continue;
        string s = p->getSubtype();
        if (s.length() == text.length() && memcmp(s.c_str(), text.c_str(), text.length()) == 0)
            return p;
    }
    return nullptr;
}

// Tries the forms in order: selector, table window when the first container is a table, then the
// first titled container that yields a window. Null means disabled, predicate not met or nothing
// to show.
IWindow* DescriptorService::createWindow()
{
    if (disabled || !predicateHolds())
        return nullptr;
    if (selector)
        return createSelectorWindow();
    uint32_t tables = 0;
    for (CType* c : containers)
        if (c->isTable())
            ++tables;
    // The count also protects containers[0]: it is zero when the list is empty.
    if (tables != 0 && containers[0]->isTable())
        return createTableWindow();
    IServiceHost* host = getServiceHost();
    IWindow* window = nullptr;
    for (uint32_t i = 0; i < containers.size(); ++i) {
        CType* c = containers[i];
        if (!c->title)
            continue;
        if (!window) {
            if (c->isTable())
                return createTableWindow();
            IWindow* w = c->makeWindow(false);
            // A container that gives no window is passed over, and the next titled one may become
            // the main window.
            if (!w)
                continue;
            // Object and doit windows stand alone; action and query windows take
            // the later containers as toolbar buttons.
            if (!host->isActionWindow(w))
                return w;
            window = w;
            continue;
        }
        // From here on each later titled container, tables included, becomes a button, provided it
        // has a producer, is not hidden and its own predicate holds.
        ContainerProducer* p = i < producers.size() ? producers[i] : nullptr;
        if (p && !c->hidden && (!c->predicate || c->predicate->evaluate(nullptr)))
            host->addToolbarButton(window, string(c->title), p);
    }
    return window;
}

IWindow* DescriptorService::createSelectorWindow()
{
    IServiceHost* host = getServiceHost();
    IWindow* window = host->createSelectorWindow(string(title ? title : ""));
    if (!window)
        return nullptr;
    for (CType* c : containers) {
        if (!c->title || c->hidden || (c->predicate && !c->predicate->evaluate(nullptr)))
            continue;
        // The pages are made with true, where standalone windows pass false. A container that
        // returns no page is left out.
        if (IWindow* page = c->makeWindow(true))
            host->addSelectorPage(window, string(c->title), page, c->defaultObject());
    }
    host->completeSelector(window);
    return window;
}

IWindow* DescriptorService::createTableWindow()
{
    IServiceHost* host = getServiceHost();
    uint32_t tables = 0;
    for (CType* c : containers)
        if (c->isTable())
            ++tables;
    // Hidden tables are counted too, so two tables with one hidden still give a tabbed window.
    bool tabbed = tables > 1;
    IWindow* window = nullptr;
    for (CType* c : containers) {
        if (c->hidden)
            continue;
        Skin* skin = containerSkin(c);
        // Created at the first container that is not hidden, whose skin supplies the caption. If
        // all are hidden, the result is null.
        if (!window) {
            string caption = skin->titleOr(string(title ? title : ""));
            window = host->createTableWindow(caption, tabbed);
            if (!window)
                return nullptr;
        }
        if (tabbed && c->isTable()) {
            // With tabs, a table hidden by its skin loses its contents along with its tab.
            if (skin->hidden)
                continue;
            host->addTableTab(window, skin->nameOr(string(c->title ? c->title : "")));
        }
        c->addToTableWindow(window);
    }
    return window;
}

// ---- ContainerProducer ------------------------------------------------------------

ContainerProducer::ContainerProducer(const string& serviceShortName, CType* c)
    : subtype(serviceShortName), container(c)
{
    // A service "ip" with a container whose short name is "arp" gives "ip/arp", the text
    // getProducer looks for.
    subtype.append("/");
    subtype.append(makeShortName(c ? c->title : nullptr));
}

ContainerProducer::~ContainerProducer()
{}

void* ContainerProducer::cast(unsigned)
{
    return nullptr;
}

IWindow* ContainerProducer::createWindow()
{
    return container ? container->makeWindow(false) : nullptr;
}

IWindow* ContainerProducer::createWindowFor(void*)
{
    return nullptr;
}

string ContainerProducer::getType()
{
    return string("srvc");
}

string ContainerProducer::getSubtype()
{
    return subtype;
}

uint32_t ContainerProducer::getProducerID()
{
    return 0xFFFFFFFFu;
}

// ---- CService ---------------------------------------------------------------------

CService::CService(const char* group, const char* name, const char* title, uint32_t prio)
    : object(new DescriptorService(group, name, title, prio, false))
{
    registerService(object);
}

CService::CService(const char* name, const char* title, uint32_t prio)
    : object(new DescriptorService(nullptr, name, title, prio, false))
{
    registerService(object);
}

CService::CService(const JSNode* node)
    : object(new DescriptorService(nullptr, nullptr, nullptr, kDefaultPrio, true))
{
    // Registered before the node is read, so the registry receives a service that is still
    // unnamed, and a null or unsuitable node leaves an empty one registered.
    registerService(object);
    if (!node || (node->kind != JS_OBJECT && node->kind != JS_ARRAY))
        return;
    DescriptorService* s = object;
    // Keys are taken in descriptor order: a repeated text key replaces the earlier value, while a
    // repeated "c" appends more containers.
    for (const JSNode* c = node->value.child; c; c = c->next) {
        const char* key = c->name;
        if (!key)
            continue;
        if (strcmp(key, "name") == 0) {
            takeText(s->name, c);
        } else if (strcmp(key, "group") == 0) {
            takeText(s->group, c);
        } else if (strcmp(key, "title") == 0) {
            takeText(s->title, c);
            // The short name derives from the title and has to be renewed with it, since producer
            // subtypes are built from it in init.
            s->shortName = makeShortName(s->title);
        } else if (strcmp(key, "groupIcon") == 0) {
            s->groupIcon = c->kind == JS_NUMBER ? (uint32_t)c->value.number : 0;
        } else if (strcmp(key, "prio") == 0) {
            s->prio = c->kind == JS_NUMBER ? (uint32_t)c->value.number : kDefaultPrio;
        } else if (strcmp(key, "icon") == 0) {
            s->icon = c->kind == JS_NUMBER ? (uint32_t)c->value.number : 0;
        } else if (strcmp(key, "pred") == 0) {
            // readPredicate gives null for what it cannot build, and a service with a null
            // predicate counts as unconditional.
            s->setPredicate(readPredicate(c));
        } else if (strcmp(key, "nonpublic") == 0) {
            // Just a non-zero number switches the flag on; a value of any other kind switches it
            // off.
            s->nonpublic = c->kind == JS_NUMBER && c->value.number != 0;
        } else if (strcmp(key, "selector") == 0) {
            s->selector = c->kind == JS_NUMBER && c->value.number != 0;
        } else if (strcmp(key, "c") == 0 && (c->kind == JS_ARRAY || c->kind == JS_OBJECT)) {
            for (const JSNode* e = c->value.child; e; e = e->next)
                s->addContainer(readContainer(e));
        }
    }
}

// The container must come from new, because the service deletes it although it is passed by
// reference. Add containers before init, which builds the producers from the list.
CService& CService::add(CType& container)
{
    object->addContainer(&container);
    return *this;
}

CService& CService::nonpublic()
{
    object->setNonpublic(true);
    return *this;
}

CService& CService::selector()
{
    object->setSelector(true);
    return *this;
}

CService& CService::icon(uint32_t index)
{
    object->setIcon(index);
    return *this;
}

CService& CService::groupIcon(uint32_t index)
{
    object->setGroupIcon(index);
    return *this;
}

// Hands the predicate over to the service and deletes the one set before.
void CService::on(Predicate* p)
{
    object->setPredicate(p);
}
