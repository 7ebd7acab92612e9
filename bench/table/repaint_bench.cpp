// One screen of a table (40 rows of 8 columns) painted by a real table window into an
// off-screen bitmap, beside plain GDI output of the same cell texts (a fill per row and a
// TextOut per cell) into a bitmap of the same size, in the same run. Run it inside the
// test namespace:
//     tools/ns.sh tools/winerun build/win/bench/table/bench_table_repaint.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/table/table.h"

namespace {

class Host : public IWindow {
public:
    void realize(IWindow* parent) override
    {
        createCanvas(parent, (int)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), 0, true, nullptr);
    }
    bool isTopWindow() override { return true; }
};

// Average milliseconds per round since t0: 100 ms over 50 rounds gives 2. The steady clock does
// not jump when the system time is set.
double msSince(std::chrono::steady_clock::time_point t0, int rounds)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

}  // namespace

int main()
{
    const int rows = 40, columns = 8, rounds = 50;
    Reference<MemorySource> source = new MemorySource;
    for (uint32_t id = 1; id <= 1000; ++id) {
        // 7919 shares no factor with 100000, so the 1000 ids get 1000 different values in mixed
        // order: id 12 gives 95028, id 13 gives 2947. The second field repeats after 97 rows.
        Item* it = source->add(id, static_cast<int32_t>(id * 7919 % 100000), static_cast<int32_t>(id % 97));
        char name[32];
        // wsprintf takes no buffer size, so the array must hold the longest name: ether16-vlan1000
        // has 16 characters and a terminator.
        wsprintfA(name, "ether%u-vlan%u", id % 24, id);
        it->name = string(name);
    }
    TableWindow* table = createTable(false);
    for (int c = 0; c < columns; ++c) {
        char title[8];
        wsprintfA(title, "C%d", c + 1);
        // Columns 0, 3 and 6 show a, columns 1, 4 and 7 show b, and columns 2 and 5 show the name.
        ITableColumn* r =
            c % 3 == 0   ? intColumn(&Item::a)
            : c % 3 == 1 ? intColumn(&Item::b)
                         : textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true);
        table->model().addColumn(r, string(title), 90, string(), true, nullptr, false);
    }
    // Has to come before computeSize, so that the size returned there allows for the 40 rows; that
    // size then sets the table's bounds and both bitmaps.
    table->setPreferredRows(rows, true);
    Point size = table->computeSize(-1, -1);
    Host* host = new Host();
    host->add(table);
    host->setBounds(nullptr, Rect(Point(-3000, -3000), Point(size.x + 40, size.y + 60)), 0);
    host->create(nullptr);
    table->setSource(source);
    table->setBounds(nullptr, Rect(Point(0, 0), size), 0);
    table->layout();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, size.x, size.y);
    SelectObject(mem, bmp);
    HDC plain = CreateCompatibleDC(screen);
    HBITMAP bmp2 = CreateCompatibleBitmap(screen, size.x, size.y);
    SelectObject(plain, bmp2);
    Reference<IDC> dc(createDC(table, mem));

    table->paintAll(dc);  // warm up: fonts, brushes and extents made once
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        table->paintAll(dc);
    // Drawing still waiting in GDI's batch belongs to the measured time, so it is carried out
    // before the clock is read.
    GdiFlush();
    double paint = msSince(t0, rounds);

    // The same texts as plain GDI output.
    TableModel& m = table->model();
    std::vector<string> texts;
    // At most 40 x 8 = 320 texts, gathered row by row before the clock starts, so the reference
    // times output alone.
    for (int r = 0; r < rows && r < static_cast<int>(m.rowCount()); ++r)
        for (int c = 0; c < columns; ++c)
            texts.push_back(m.column(SYS_COLUMNS_CNT + c)->renderer->getText(m.rowObject(r)));
    int32_t R = m.rowHeight();
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    SelectObject(plain, getDefaultGUIFont()->getHandle());
    // The row fill already lays down the background; in the default opaque mode each TextOut would
    // also paint a box behind its text.
    SetBkMode(plain, TRANSPARENT);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        size_t k = 0;
        for (int r = 0; r < rows; ++r) {
            RECT line = {0, r * R, size.x, (r + 1) * R};
            FillRect(plain, &line, white);
            // k follows the order in which the texts were gathered: row 2, column 3 is text 19.
            // Its limit leaves rows beyond the last text filled but blank. The x step of 90
            // matches the width given to addColumn.
            for (int c = 0; c < columns && k < texts.size(); ++c, ++k)
                TextOutA(plain, 50 + c * 90, r * R, texts[k].c_str(), static_cast<int>(texts[k].size()));
        }
    }
    GdiFlush();
    double reference = msSince(t0, rounds);

    printf("table repaint, %d rows x %d columns, %dx%d px\n", rows, columns, size.x, size.y);
    printf("paint:               %8.3f ms per repaint\n", paint);
    printf("reference plain GDI: %8.3f ms (a fill per row, TextOut per cell, same texts)\n", reference);
    printf("ratio:               %8.1f x\n", reference > 0 ? paint / reference : 0.0);
    // Flushed by hand because ExitProcess below skips the C runtime's own exit handling.
    fflush(stdout);
    DeleteObject(white);
    host->destroy();
    ExitProcess(0);
}
