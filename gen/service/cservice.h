#pragma once
// Services: the entries of the router's menu. Each top-level object of a service file
// becomes one service (a named, optionally grouped launcher entry that opens a window
// built from its containers); the application builds services of its own with the
// same class. Every service registers itself in the one service list
// (gen/service/service_registry.h) and lives until the program ends.
#include <stdint.h>

#include "api/object/object.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

struct JSNode;
class CType;
class Predicate;
class Skin;
class ContainerProducer;

// The service object behind a CService handle.
class RUVELO_EXPORT DescriptorService : public IService {
public:
    // Texts are kept as given when ownsTexts is false (constants), else freed.
    DescriptorService(const char* group, const char* name, const char* title, uint32_t prio, bool ownsTexts);
    ~DescriptorService() override;

    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void* context) override;
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;
    void init() override;
    void start() override;
    void hook1() override;
    // Stops the containers, last to first.
    void hook2() override;
    IWindowProducer* getProducer(const string& name) override;

    // Appends the container and resolves it at once.
    void addContainer(CType* container);
    void disable() { disabled = true; }
    void stopContainers() { hook2(); }
    // The first container of that title (untitled ones never match), else null.
    CType* findContainer(const char* title);
    // Null title or the first container's title: the service itself; a later
    // container's title: its producer; else null.
    IWindowProducer* findProducer(const char* title);
    void setNonpublic(bool on) { nonpublic = on; }
    void setSelector(bool on) { selector = on; }
    void setIcon(uint32_t index) { icon = index; }
    void setGroupIcon(uint32_t index) { groupIcon = index; }
    // Takes the predicate (deleted with the service).
    void setPredicate(Predicate* p);

    const char* getGroup() const { return group; }
    const char* getName() const { return name; }
    const char* getTitle() const { return title; }
    uint32_t getPrio() const { return prio; }
    bool isDisabled() const { return disabled; }
    bool isNonpublic() const { return nonpublic; }
    bool isSelector() const { return selector; }
    uint32_t getIcon() const { return icon; }
    uint32_t getGroupIcon() const { return groupIcon; }
    const vector<CType*>& getContainers() const { return containers; }
    // One slot per container once init ran; the first and untitled ones are null.
    const vector<ContainerProducer*>& getContainerProducers() const { return producers; }

private:
    friend class CService;
    void putInLauncher();
    bool predicateHolds();
    IWindow* createSelectorWindow();
    IWindow* createTableWindow();
    Skin* containerSkin(CType* container);

    const char* group;
    const char* name;
    const char* title;
    uint32_t prio;
    vector<CType*> containers;
    Predicate* predicate;
    bool disabled;
    bool selector;
    bool nonpublic;
    bool ownsTexts;
    uint32_t icon;
    uint32_t groupIcon;
    Skin* nameSkin;
    Skin* groupSkin;
    string shortName;
    vector<ContainerProducer*> producers;  // one reference each, null slots allowed
};

// A window producer for one titled container after the first: what the window
// manager asks to reopen that container's window, under the subtype
// "service-short-name/container-short-name".
class RUVELO_EXPORT ContainerProducer : public IWindowProducer {
public:
    ContainerProducer(const string& serviceShortName, CType* container);
    ~ContainerProducer() override;
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void* context) override;
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;
    CType* getContainer() const { return container; }
    // The service is going with its containers: a producer still held elsewhere (a
    // toolbar button, a saved window list) then makes no window.
    void forgetContainer() { container = nullptr; }

private:
    string subtype;
    CType* container;  // owned by the service
};

// A handle on a new registered service; builders return the handle so that calls chain.
class RUVELO_EXPORT CService {
public:
    CService(const char* group, const char* name, const char* title, uint32_t prio);
    CService(const char* name, const char* title, uint32_t prio);
    // A service read from a descriptor object (keys in document order); a node that is
    // no object or array gives a service with all defaults.
    explicit CService(const JSNode* node);

    CService& add(CType& container);
    CService& nonpublic();
    CService& selector();
    CService& icon(uint32_t index);
    CService& groupIcon(uint32_t index);
    // Takes the predicate.
    void on(Predicate* predicate);
    IService* service() const { return object; }
    DescriptorService* descriptorService() const { return object; }

private:
    DescriptorService* object;
};
