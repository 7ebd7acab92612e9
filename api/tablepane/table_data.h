#pragma once
// Table data: the plainest row source, a list of objects the caller adds. A row's id is
// its index. Listeners hear of each added row and of a clear.
#include <stdint.h>

#include <vector>

#include "api/object/object.h"
#include "foundation/export.h"
#include "vuz/table/table_source.h"

class RUVELO_EXPORT TableData : public ITableSource {
public:
    TableData();
    ~TableData() override;
    void* cast(unsigned id) override;

    IBase* lookup(uint32_t id) override;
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
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    void setConditions(const std::vector<IBase*>& conditions) override;

    // Gives the object the next id (the row count) and appends it.
    virtual void addRow(IObject* object);
    // Drops every row; one "reread everything" event.
    virtual void clear();

private:
    void fire(uint32_t kind, uint32_t id);
    std::vector<Reference<IObject>> rows;
    std::vector<Reference<EventListener>> listeners;
};

RUVELO_EXPORT TableData* createTableData();
