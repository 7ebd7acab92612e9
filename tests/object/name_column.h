#pragma once
// A table column showing the name of test objects whose record has a `name` (Item and
// the like). Member-bound columns read a field at an offset from the row object; an
// IObject keeps its fields in its record, so the tests read it here. Sorted by name.
#include <stdint.h>
#include <string.h>

#include "foundation/string.h"
#include "vuz/table/table_column.h"

template <class Row>
class RecordNameColumn : public ITableColumn {
public:
    static const string& name(IBase* o)
    {
        static const string none;
        Row* r = dynamic_cast<Row*>(o);
        return r ? r->rec.name : none;
    }
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    string getText(IBase* o) override { return name(o); }
    bool less(IBase* a, IBase* b) override { return strcmp(name(a).c_str(), name(b).c_str()) < 0; }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
};
