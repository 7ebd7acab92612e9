// Saving and loading the layout of a table of 100,000 columns (a type of that many slots
// as a router may describe), beside building the same table's columns in the same run:
// a window that closes should never cost more than it took to open. The names collide
// in their 16-bit hashes, so nearly every column writes its record.
#include <stdio.h>

#include <string>

#include "bench/timing.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/text.h"
#include "vuz/persist/message.h"
#include "vuz/table/table_layout.h"
#include "vuz/table/table_model.h"

namespace {

const uint32_t kColumns = 100000;

void addColumns(TableModel& model)
{
    for (uint32_t i = 0; i < kColumns; ++i) {
        std::string name = "n" + std::to_string(i);
        model.addColumn(textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true),
                        string(name.c_str()), 40, string(), true, nullptr, false);
    }
}

}  // namespace

int main()
{
    double build = benchtime::best(3, [] {
        TableModel model(false);
        addColumns(model);
    });

    TableModel model(false);
    addColumns(model);
    // A few columns the user widened, so that the save has more than collisions to write.
    for (uint32_t i = 0; i < kColumns; i += 1000)
        model.column(model.columnIndexOf(string(("n" + std::to_string(i)).c_str())))->width = 300;
    Reference<IMessage> layout(createMessage());
    double save = benchtime::best(3, [&] { saveTableLayout(model, layout, nullptr, 0); });
    const string* cols = layout->get("cols");
    double load = benchtime::best(3, [&] { loadTableLayout(model, layout, nullptr, 96, nullptr); });

    printf("table layout of %u columns: save %.1f ms (%u bytes of column records), load %.1f ms\n", kColumns,
           save * 1000, cols ? cols->size() : 0, load * 1000);
    printf(
        "  reference, building the same table's columns in this run: %.1f ms; save is %.2fx of it "
        "(goal <= 1x)\n",
        build * 1000, save / build);
    return 0;
}
