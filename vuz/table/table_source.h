#pragma once
// ITableSource: what a table reads of the objects it shows (object maps and table data
// implement it; a table reaches it through cast with CAST_ROW_SOURCE). Objects are plain
// IBase pointers owned by the source; the table holds a reference on each object it shows.
#include <stdint.h>

#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"

// Kinds of change events a source fires: the table reads 0 and 1 as changed or added,
// 2 as removed, 3 as moved in the source's own order, 4 and 5 as "reread everything".
enum : uint32_t {
    TABLE_CHANGED = 0,
    TABLE_ADDED = 1,
    TABLE_REMOVED = 2,
    TABLE_MOVED = 3,
    TABLE_RELOAD = 4,
    TABLE_RELOAD_ALL = 5,
};

// The change event a table understands: kind, id and whether more of the batch follow.
// Sources whose own events carry these (an object map's, a data table's) derive from it
// or wrap theirs in it.
class RUVELO_EXPORT ITableChange : public virtual IEvent {
public:
    ~ITableChange() override;
    virtual uint32_t getKind() = 0;
    virtual uint32_t getID() = 0;
    virtual bool hasMore() = 0;
};

// A new change event (count 0).
RUVELO_EXPORT ITableChange* createTableChange(uint32_t kind, uint32_t id, bool more);

// A reread (kind 4) that names what it touched: the objects of these ids were added to,
// changed in or removed from the source, and nothing else changed. A table applies only
// those, so a source filled in large batches (a table loaded in pages) costs work in
// proportion to each batch rather than to everything it holds. A listener that reads
// only the kind rereads everything, as for any kind 4.
class RUVELO_EXPORT TableBatchChange : public ITableChange {
public:
    TableBatchChange(const std::vector<uint32_t>& added, const std::vector<uint32_t>& changed,
                     const std::vector<uint32_t>& removed);
    ~TableBatchChange() override;
    uint32_t getKind() override { return TABLE_RELOAD; }
    uint32_t getID() override { return 0xFFFFFFFFu; }
    bool hasMore() override { return false; }

    const std::vector<uint32_t> added, changed, removed;
};

// Iterator over a source's objects; next gives null at the end.
class RUVELO_EXPORT ITableIterator : public virtual IBase {
public:
    ~ITableIterator() override;
    virtual IBase* next() = 0;
};

// How a row looks: flag objects for the flag column, an icon at the start of the first
// user column, the text colour and whether the row is enabled (a greyed icon when not).
// Flags and icon are toolkit objects the painter knows; the model only carries them.
struct RUVELO_EXPORT RowStyle {
    std::vector<Reference<IBase>> flags;
    Reference<IBase> icon;
    Color textColor;
    bool enabled;
    RowStyle();
};

class RUVELO_EXPORT ITableSource : public virtual IBase {
public:
    ~ITableSource() override;
    virtual IBase* lookup(uint32_t id) = 0;
    virtual uint32_t idOf(IBase* object) = 0;
    // Id of the object after this one in the source's own order.
    virtual uint32_t nextIdOf(IBase* object) = 0;
    virtual uint32_t parentIdOf(IBase* object) = 0;
    // Number shown in the "#" column; -1 = none.
    virtual int32_t positionOf(IBase* object) = 0;
    // Objects before any filtering.
    virtual uint32_t totalCount() = 0;
    // A new iterator (count 0) over every object, in the source's own order.
    virtual ITableIterator* objects() = 0;
    // Text for an empty table; sets *showAllLink when the "see them all" link applies.
    virtual string emptyText(bool* showAllLink) = 0;
    virtual string noDataText() = 0;
    virtual void showAll(IEvent* event) = 0;
    virtual void rowStyle(IBase* object, RowStyle* style) = 0;
    virtual string commentOf(IBase* object) = 0;
    virtual void problemsOf(IBase* object, std::vector<string>& lines) = 0;
    // Listeners receive ITableChange events.
    virtual void addListener(EventListener* listener) = 0;
    virtual void removeListener(EventListener* listener) = 0;
    // Filter conditions (IFilterCondition objects) that concern this source.
    virtual void setConditions(const std::vector<IBase*>& conditions) = 0;
};
