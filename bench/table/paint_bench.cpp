// Repainting one screen of a 100,000-row table (five columns, a number bar, a find match
// marked) into an off-screen bitmap, in normal and in detail mode, beside drawing the
// same cell texts straight through GDI (background, grid lines, one DrawText per cell) in
// the same run. Run it inside the test namespace:
//     tools/ns.sh tools/winerun build/win/bench/table/bench_table_paint.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/host_window.h"
#include "bench/timing.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/table/table.h"

namespace {

using benchhost::Host;
using benchtime::msSince;

}  // namespace

int main()
{
    const uint32_t rows = 100000;
    const int rounds = 20, width = 800, height = 600;
    Reference<MemorySource> source = new MemorySource;
    for (uint32_t id = 1; id <= rows; ++id) {
        // The load stays within the bar's 0 to 1000 and wraps often (id 142 gives 994, id 143
        // gives 1), so neighbouring rows get bars of different lengths.
        Item* it = source->add(id, static_cast<int32_t>(id * 7 % 1000), static_cast<int32_t>(id % 200));
        char name[32];
        snprintf(name, sizeof name, "ether%u", id);
        it->name = name;
    }
    TableWindow* table = createTable(false);
    TableModel& m = table->model();
    m.addColumn(textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true), "Name",
                140, "", true, nullptr, false);
    m.addColumn(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 1000), "Load", 160, "", true,
                nullptr, false);
    m.addColumn(textColumn(ITEM_MEMBER(b, mbr_type_generic(4)),
                           integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                "Queue", 90, "", true, nullptr, false);
    m.addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                           integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                "Rate", 90, "", true, nullptr, false);
    m.addColumn(textColumn(ITEM_MEMBER(id, mbr_type_generic(4)), integerConvertor(0, INT32_MAX, 0, 0), false),
                "Id", 90, "", true, nullptr, false);
    Host* host = new Host();
    host->add(table);
    host->setBounds(nullptr, Rect(Point(-3000, -3000), Point(width + 40, height + 60)), 0);
    host->create(nullptr);
    table->setBounds(nullptr, Rect(Point(0, 0), Point(width, height)), 0);
    table->setSource(source);
    table->layout();
    // Needs the source set above, since the content height comes from its rows. Half of it puts
    // the view near the middle of the 100,000 rows instead of at the top.
    m.setScrollPosition(m.contentHeight() / 2);
    m.find("12", false);
    table->layout();

    HDC screenDC = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screenDC);
    // Made from the screen's DC, not from mem: a new memory DC holds a one-pixel monochrome
    // bitmap, and a bitmap compatible with that would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(screenDC, width, height);
    SelectObject(mem, bmp);
    Reference<IDC> dc(createDC(table, mem));

    table->paint(dc);  // warm up
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        table->paint(dc);
    // GDI may batch drawing calls, so the batch is emptied before the clock is read; otherwise
    // part of the last repaint could fall outside the measured time.
    GdiFlush();
    double normal = msSince(t0, rounds);

    // The reference: the same texts of the rows in view, one DrawText per cell.
    int32_t R = m.rowHeight();
    int32_t first = m.firstRowInView();
    std::vector<string> texts;
    std::vector<RECT> boxes;
    // Starts at the first row the table shows and steps by the row height until the bitmap is
    // full, so a last row that is cut off counts too. Fetching the texts here keeps it out of the
    // timed loop.
    for (int32_t r = first, y = 0; r < static_cast<int32_t>(m.rowCount()) && y < height; ++r, y += R) {
        int32_t x = 1 + 24;
        // Indexes below SYS_COLUMNS_CNT are skipped, which leaves the columns added above.
        for (uint32_t c = SYS_COLUMNS_CNT; c < m.columnCount(); ++c) {
            TableColumnRecord* col = m.column(c);
            if (!col->visible || !col->renderer)
                continue;
            texts.push_back(col->renderer->getText(m.rowObject(static_cast<uint32_t>(r))));
            RECT box = {x + 2, y, x + col->deviceWidth - 3, y + R - 1};
            boxes.push_back(box);
            x += col->deviceWidth;
        }
    }
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), grid = CreateSolidBrush(RGB(227, 227, 227));
    SelectObject(mem, getDefaultGUIFont()->getHandle());
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        RECT all = {0, 0, width, height};
        FillRect(mem, &all, white);
        for (size_t k = 0; k < texts.size(); ++k) {
            // Takes back the box's insets to span the whole cell, one pixel high at its bottom.
            // With rows of 20, a cell 90 wide at x 25, y 0 has its text box from 27 to 112 and its
            // line from 25 to 115 at y 19.
            RECT line = {boxes[k].left - 2, boxes[k].bottom, boxes[k].right + 3, boxes[k].bottom + 1};
            FillRect(mem, &line, grid);
            RECT box = boxes[k];
            DrawTextA(mem, texts[k].c_str(), static_cast<int>(texts[k].size()), &box,
                      DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
        }
    }
    GdiFlush();
    double reference = msSince(t0, rounds);

    table->setDetailMode(true);
    table->layout();
    // One repaint outside the clock, so that work done only on the first paint in detail mode does
    // not count.
    table->paint(dc);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        table->paint(dc);
    GdiFlush();
    double detail = msSince(t0, rounds);

    printf("table of %u rows, %dx%d px, %d rows of %d px in view\n", rows, width, height, height / R, R);
    printf("repaint, normal rows:  %8.3f ms\n", normal);
    printf("repaint, detail rows:  %8.3f ms\n", detail);
    printf("reference GDI cells:   %8.3f ms (%u DrawText calls on a cleared bitmap)\n", reference,
           static_cast<unsigned>(texts.size()));
    printf("ratio normal/reference: %6.1f x\n", reference > 0 ? normal / reference : 0.0);
    // ExitProcess ends the program without returning from main, so the output is flushed by hand;
    // the destructors of source and dc do not run either.
    fflush(stdout);
    host->destroy();
    ExitProcess(0);
}
