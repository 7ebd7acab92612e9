// Loads arbitrary "cols", "order", "mode" and "filters" values into a table with
// colliding column names, a column without renderer and rows, then saves the layout and
// loads it into a second table: the system columns stay in front, sort keys name columns
// with renderers, filter rows are asked for in range, widths fit the record, and columns
// with names of their own load back as they were saved.
// Input: a byte of flags (bit k: value k is present), then per present value a u16 LE
// length (cut to what remains) and the bytes.
// Run: tools/fuzz.sh fuzz_table_layout 60 fuzz/table/corpus

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "fuzz/quiet_log.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/text.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/settings.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_layout.h"
#include "vuz/table/table_model.h"

namespace {

const uint32_t MAX_ROWS = 20000;

struct Rows : IFilterRows {
    uint32_t count = 0;
    uint32_t filterRowCount() override { return count; }
    void getFilterRow(uint32_t row, string& column, int32_t& op, string& value) override
    {
        if (row >= count)
            abort();
        column = "Name", op = static_cast<int32_t>(row % 11) - 1, value = "v";
    }
    void ensureFilterRows(uint32_t n) override
    {
        if (n > MAX_ROWS)  // 4 bytes an id in a value of at most 65535 bytes
            abort();
        if (n > count)
            count = n;
    }
    void loadFilterRow(uint32_t row, const string&, int32_t op, const string&) override
    {
        if (row >= count || op < -1 || op > 9)
            abort();
    }
    void showAndApply() override {}
};

struct Table {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{false};
    Table()
    {
        for (uint32_t id = 1; id <= 4; ++id)
            source->add(id)->name = string(1, static_cast<char>('a' + id % 3));
        for (const char* name : {"Name", "bc", "ca", "Address"})
            model.addColumn(
                textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true), name, 60,
                "", true, nullptr, false);
        model.addFilterColumn("Flt", nullptr);
        model.setSource(source);
    }
    void check()
    {
        static const char* system[] = {"#", "", "_name", "_value"};
        if (model.columnCount() != 10)
            abort();
        for (uint32_t i = 0; i < SYS_COLUMNS_CNT; ++i)
            if (model.column(i)->name != system[i])
                abort();
        for (uint32_t k = 0; k < model.sortKeyCount(); ++k)
            if (!model.sortKeyColumn(k)->renderer)
                abort();
        for (uint32_t i = 0; i < model.columnCount(); ++i)
            if (model.column(i)->width < 0 || model.column(i)->width > 0xFFFF)
                abort();
        if (model.rowCount() != 4)
            abort();
    }
};

// A fresh store each run: saving adds records for the filter rows.
void storeFilterRecords()
{
    clearSettings();
    const char* columns[] = {"Name", "Gone", ""};
    for (uint32_t i = 0; i < 3; ++i) {
        unsigned id = 0;
        IMessage* r = getSettings(SETTINGS_NEW, &id, 1);
        r->set("col", columns[i]);
        if (i != 1)
            r->set("op", packData(i * 5));
        r->set("val", "x");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    storeFilterRecords();
    if (size == 0)
        return 0;
    static const char* keys[] = {"cols", "order", "mode", "filters"};
    Reference<IMessage> layout(createMessage());
    uint8_t present = data[0];
    size_t at = 1;
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(present & (1u << k)))
            continue;
        size_t length = 0;
        if (at + 2 <= size)
            length = data[at] | static_cast<size_t>(data[at + 1]) << 8, at += 2;
        if (length > size - at)
            length = size - at;
        layout->set(keys[k], string(reinterpret_cast<const char*>(data + at), static_cast<uint32_t>(length)));
        at += length;
    }

    Table first;
    Rows rows;
    loadTableLayout(first.model, layout, &rows, 96 + (present >> 4) * 12, nullptr);
    first.check();

    // What was loaded saves and loads back into the same places.
    Reference<IMessage> saved(createMessage());
    rows.count = rows.count > 64 ? 64 : rows.count;
    saveTableLayout(first.model, saved, &rows, 0);
    Table second;
    Rows again;
    loadTableLayout(second.model, saved, &again, 96, nullptr);
    second.check();
    // Colliding names share their records; the others come back as they were.
    for (const char* name : {"Name", "Address"}) {
        TableColumnRecord* a = first.model.column(first.model.columnIndexOf(name));
        TableColumnRecord* b = second.model.column(second.model.columnIndexOf(name));
        if (a->width != b->width || a->visible != b->visible)
            abort();
    }
    return 0;
}
