/*
 * Rows are reference-counted items in a vector, and the vector's order is the order that nextIdOf
 * and objects report. The table handles rows as IBase pointers, which item() casts back, and reads
 * columns through offsets from itemMember. add and direct edits of items stay silent, while the
 * live methods change the vector first and fire afterwards, so a listener that rereads the source
 * sees the new state.
 */
#pragma once
// An in-memory row source for table tests: items in the source's own order, looked up by
// id, with comments, problem lines and parents; every change fires the table's event.
#include <stdint.h>

#include <map>
#include <vector>

#include "foundation/listener.h"
#include "foundation/member.h"
#include "vuz/convertor/convertor.h"
#include "vuz/table/table_source.h"

struct Item : public IBase {
    uint32_t id = 0;
    uint32_t parent = 0;
    int32_t a = 0;
    int32_t b = 0;
    unsigned char gate = 1;
    string name;
    string secret;
    string comment;
    std::vector<string> problems;
    int32_t position = -1;
};

// Field offsets from the object pointer the table passes (the IBase part).
template <class T>
member itemMember(T Item::*field, member_type* type)
{
    // The offset is the distance between two addresses inside one live object, so it stays right
    // if the IBase part does not start the Item.
    Item probe;
    char* base = reinterpret_cast<char*>(static_cast<IBase*>(&probe));
    char* at = reinterpret_cast<char*>(&(probe.*field));
    return member(static_cast<uint32_t>(at - base), type);
}
#define ITEM_MEMBER(field, type) itemMember(&Item::field, type)

class MemorySource : public ITableSource {
public:
    std::vector<Reference<Item>> items;
    Reference<EventSourceList> listeners = new EventSourceList;
    uint32_t total = 0xFFFFFFFFu;  // totalCount: the item count unless set
    string empty, noData;
    bool link = false;
    int showAllCalls = 0;

    void* cast(unsigned id) override
    {
        // Convert to ITableSource before the pointer becomes void*, since the receiver can no
        // longer adjust the address.
        if (id == CAST_ROW_SOURCE)
            return static_cast<ITableSource*>(this);
        return IBase::cast(id);
    }
    // Unchecked: the pointer must be the IBase part of an Item.
    Item* item(IBase* o) { return static_cast<Item*>(o); }
    int32_t indexOf(uint32_t id)
    {
        // With duplicate ids, which add does not reject, the first one wins.
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i]->id == id)
                return static_cast<int32_t>(i);
        return -1;
    }
    Item* add(uint32_t id, int32_t a = 0, int32_t b = 0, uint32_t parent = 0)
    {
        Item* it = new Item;
        it->id = id, it->a = a, it->b = b, it->parent = parent;
        items.push_back(it);
        return it;
    }
    void fire(uint32_t kind, uint32_t id)
    {
        Reference<ITableChange> e(createTableChange(kind, id, false));
        listeners->fire(e);
    }
    // Live operations.
    Item* liveAdd(uint32_t id, int32_t a = 0, int32_t b = 0, uint32_t parent = 0)
    {
        Item* it = add(id, a, b, parent);
        fire(1, id);
        return it;
    }
    void liveRemove(uint32_t id)
    {
        int32_t i = indexOf(id);
        if (i >= 0)
            items.erase(items.begin() + i);
        // Fires even when no item had the id.
        fire(2, id);
    }
    // The id must be in the list; an unknown beforeId puts the item at the end.
    void liveMove(uint32_t id, uint32_t beforeId)
    {
        int32_t i = indexOf(id);
        // This reference keeps the item alive while it is out of the vector.
        Reference<Item> it = items[i];
        items.erase(items.begin() + i);
        // Looked up after the erase, which shifts later indexes: moving 1 before 4 in 1,2,3,4
        // finds 4 at index 2 and gives 2,3,1,4.
        int32_t j = indexOf(beforeId);
        items.insert(j < 0 ? items.end() : items.begin() + j, it);
        fire(3, id);
    }

    IBase* lookup(uint32_t id) override
    {
        int32_t i = indexOf(id);
        return i < 0 ? nullptr : static_cast<IBase*>(items[i].get());
    }
    uint32_t idOf(IBase* o) override { return item(o)->id; }
    uint32_t nextIdOf(IBase* o) override
    {
        int32_t i = indexOf(item(o)->id);
        // 0xFFFFFFFF answers both for the last item and for one no longer in the list.
        return i >= 0 && i + 1 < static_cast<int32_t>(items.size()) ? items[i + 1]->id : 0xFFFFFFFFu;
    }
    uint32_t parentIdOf(IBase* o) override { return item(o)->parent; }
    int32_t positionOf(IBase* o) override { return item(o)->position; }
    uint32_t totalCount() override
    {
        // A total of 0 counts as set and is returned as 0.
        return total == 0xFFFFFFFFu ? static_cast<uint32_t>(items.size()) : total;
    }
    ITableIterator* objects() override
    {
        struct It : ITableIterator {
            std::vector<Reference<Item>> list;
            size_t at = 0;
            IBase* next() override
            {
                return at < list.size() ? static_cast<IBase*>(list[at++].get()) : nullptr;
            }
        };
        It* it = new It;
        // A copy of the list, so adding or removing rows does not disturb a running iteration; the
        // items themselves are shared.
        it->list = items;
        return it;
    }
    string emptyText(bool* showAllLink) override
    {
        if (showAllLink)
            *showAllLink = link;
        return empty;
    }
    string noDataText() override { return noData; }
    void showAll(IEvent*) override { ++showAllCalls; }
    void rowStyle(IBase*, RowStyle*) override {}
    string commentOf(IBase* o) override { return item(o)->comment; }
    // Replaces whatever lines held.
    void problemsOf(IBase* o, std::vector<string>& lines) override { lines = item(o)->problems; }
    void addListener(EventListener* l) override { listeners->addListener(l); }
    void removeListener(EventListener* l) override { listeners->removeListener(l); }
    void setConditions(const std::vector<IBase*>&) override {}
};
