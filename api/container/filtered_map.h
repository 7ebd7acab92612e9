#pragma once
// A filtered map: another map seen through a predicate. Everything goes to the source
// map except what the predicate decides (which ids are listed and found) and the
// listeners for all objects: those hear the source's events, with an object that was
// changed out of the filter announced as removed. The filtered map is also a row
// source for tables, forwarding to the source's own row source.
#include <stdint.h>

#include <vector>

#include "api/container/object_map.h"
#include "vuz/table/table_source.h"

class RUVELO_EXPORT FilteredMap : public IGenericMap, public ITableSource {
public:
    FilteredMap(IGenericMap* source, IObjectPredicate* predicate, IObjectFactory* factory, bool editable);
    ~FilteredMap() override;

    void* cast(unsigned id) override;

    // IObjectOwner
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject* object, EventListener* listener) override { source->submit(object, listener); }
    void submitChanges(IObject* object, const nv::message& changes, EventListener* listener) override
    {
        source->submitChanges(object, changes, listener);
    }
    void refresh(IObject* object, uint32_t filter) override { source->refresh(object, filter); }
    bool policiesKnown() override { return source->policiesKnown(); }
    bool canChange() override { return source->canChange(); }
    string getTypeKey() override { return source->getTypeKey(); }

    // IGenericMap
    void notifyChanged(IObject* object) override { source->notifyChanged(object); }
    bool isGetAllEnabled() override { return source->isGetAllEnabled(); }
    bool isGetObjEnabled() override { return source->isGetObjEnabled(); }
    bool isSetObjEnabled() override { return source->isSetObjEnabled(); }
    bool isAddObjEnabled() override { return editable && source->isAddObjEnabled(); }
    bool isRemoveObjEnabled() override { return editable && source->isRemoveObjEnabled(); }
    bool isMoveObjEnabled() override { return source->isMoveObjEnabled(); }
    bool isAddObjGranted() override { return source->isAddObjGranted(); }
    bool isRemoveObjGranted() override { return source->isRemoveObjGranted(); }
    bool isGetAllGranted() override { return source->isGetAllGranted(); }
    bool isMoveObjGranted() override { return source->isMoveObjGranted(); }
    uint32_t getParentValue() override { return source->getParentValue(); }
    bool skipsDefaults() override { return source->skipsDefaults(); }
    bool isOrdered() override { return source->isOrdered(); }
    IObjectFactory* getFactory() override { return factory; }
    IPacker* getPacker() override;
    IObject* createObject(const nv::message& m, uint32_t id) override;
    void listIDs(vector<unsigned int>& out) override;
    IObject* findObject(uint32_t id) override;
    IObject* findOrCreate(uint32_t id) override;
    void loadUnlimited() override { source->loadUnlimited(); }
    void loadAll(uint32_t filter) override { source->loadAll(filter); }
    void watch(IObject* object) override { source->watch(object); }
    void unwatch(IObject* object) override { source->unwatch(object); }
    void commit(IObject* object, EventListener* listener) override;
    void remove(IObject* object, EventListener* listener) override;
    void move(IObject* object, uint32_t beforeId, EventListener* listener) override
    {
        source->move(object, beforeId, listener);
    }
    void addPolicyListener(EventListener* l) override { source->addPolicyListener(l); }
    void removePolicyListener(EventListener* l) override { source->removePolicyListener(l); }
    void addStatusListener(EventListener* l) override { source->addStatusListener(l); }
    void removeStatusListener(EventListener* l) override { source->removeStatusListener(l); }

    // ITableSource
    IBase* lookup(uint32_t id) override { return findObject(id); }
    uint32_t idOf(IBase* object) override;
    uint32_t nextIdOf(IBase* object) override;
    uint32_t parentIdOf(IBase* object) override;
    int32_t positionOf(IBase* object) override;
    uint32_t totalCount() override;
    ITableIterator* objects() override;
    string emptyText(bool* showAllLink) override;
    string noDataText() override;
    void showAll(IEvent* event) override;
    void rowStyle(IBase* object, RowStyle* style) override;
    string commentOf(IBase* object) override;
    void problemsOf(IBase* object, std::vector<string>& lines) override;
    // Listeners for all objects (the own listeners).
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    void setConditions(const std::vector<IBase*>& conditions) override;

    IGenericMap* getSource() { return source; }
    bool accepts(IObject* object);

private:
    void onSourceEvent(IEvent* e);

    Reference<IGenericMap> source;
    Reference<ITableSource> rows;  // the source's row source, when it has one
    Reference<IObjectPredicate> predicate;
    Reference<IObjectFactory> factory;
    Reference<EventListener> relay;
    std::vector<Reference<EventListener>> listeners;
    unsigned char editable;
};

// A filtered view of the source; the factory makes its new objects (the source's
// factory when null). Count 0 at creation.
RUVELO_EXPORT FilteredMap* createFilteredMap(IGenericMap* source, IObjectPredicate* predicate,
                                             IObjectFactory* factory, bool editable);
