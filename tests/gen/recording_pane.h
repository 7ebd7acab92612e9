#pragma once
// A table pane that only records what a type adds to it: its columns (with the
// column objects, so tests can ask them for cell texts), named filters, the map, the
// tree switch and the permissions. Used by the golden dumps and the map tests.
#include <stdint.h>

#include <string>
#include <vector>

#include "api/tablepane/table_pane.h"
#include "foundation/stream.h"
#include "vuz/table/table_column.h"

class RecordingPane : public ITablePane {
public:
    struct Column {
        Reference<ITableColumn> renderer;
        std::string name;
        int32_t width;
        std::string postfix;
        bool visible;
        bool filter;
        bool last;
        uint32_t source;  // 0: the row itself; n: the n-th source added (rows of another map)
    };
    struct NamedFilter {
        std::string name;
        Reference<IBase> filter;
    };

    std::vector<Column> columns;
    std::vector<NamedFilter> filters;
    Reference<IGenericMap> map;
    bool hierarchy = false;
    uint32_t sources = 0;
    int editableCalls = 0;
    bool setAllowed = true, removeAllowed = true;

    const Column* column(const char* name) const
    {
        for (const Column& c : columns)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    // One line a column or filter, as the dumps print them.
    std::string text() const
    {
        std::string out;
        for (const Column& c : columns) {
            out += "  column " + c.name + " width " + std::to_string(c.width);
            if (!c.postfix.empty())
                out += " postfix " + c.postfix;
            out += c.visible ? " shown" : " hidden";
            if (c.filter)
                out += " filter";
            if (c.last)
                out += " last";
            out += c.renderer->leftAligned() ? " left" : " right";
            out += "\n";
        }
        for (const NamedFilter& f : filters)
            out += "  filter " + f.name + "\n";
        return out;
    }

    int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                      bool visible, IBase* filter, bool pinned) override
    {
        Reference<ITableColumn> keep(renderer);
        columns.push_back(Column{renderer, std::string(name.c_str(), name.length()), width,
                                 std::string(title.c_str(), title.length()), visible, filter != nullptr,
                                 pinned, sources});
        return (int32_t)columns.size() - 1;
    }
    int32_t addFilterColumn(const string& name, IBase* filter) override
    {
        filters.push_back(NamedFilter{std::string(name.c_str(), name.length()), filter});
        return (int32_t)filters.size() - 1;
    }
    void setColumnVisible(uint32_t, bool) override {}
    void setColumnVisible(const string&, bool) override {}
    void setCategoryFilter(ICategorizer*, IEnum*) override {}
    void setCategoryFunctions(CategoryAccept, CategoryInitialise, IEnum*) override {}
    void addToTopRow(IWindow*) override {}
    void setMargins(const Insets&) override {}
    void setMap(IGenericMap* m) override { map = m; }
    // Columns added after a source read that source's object of the row, not the row.
    void addSource(IBase*) override { ++sources; }
    void setMapSelector(ISubMapSource*, IEnum*) override {}
    void addMapSource(ISubMapSource*) override {}
    IGenericMap* getMap() override { return map.get(); }
    ITable* getTable() override { return nullptr; }
    void setHierarchy(bool on) override { hierarchy = on; }
    void addFreezeButton() override {}
    void setToolbar(IWindow*) override {}
    void addMenuEntry(const string&, EventListener*, bool) override {}
    void addStatusField(IObject*, const member&, IConvertor*, bool, int32_t) override {}
    void setCopyHooks(ICopyHooks*) override {}
    void setPasteHooks(IPasteHooks*) override {}
    void load(IMessage*) override {}
    void save(IMessage*, unsigned) override {}
    void setEditable(bool set, bool remove) override
    {
        ++editableCalls;
        setAllowed = set;
        removeAllowed = remove;
    }
};
