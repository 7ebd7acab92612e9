// The table demo: a few thousand generated rows that change live (values change, rows come
// and go) in a table with its status bar and filter bar. Click the headers to sort, "#" for
// the source's order; Shift and Ctrl with keys or clicks select; filter rows on "Name" and
// "Queue" narrow the rows ("Filter" or Enter applies them). Type in the find box at the top
// ("/" or Ctrl+F there, F3 or Ctrl+G for the next match); narrow the window for the
// horizontal bar. Run (--detail starts in detail mode):
//   tools/ns.sh tools/winerun build/win/tests/table/tabledemo.exe [rows] [--detail]
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/convertor/text.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/table.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

class DemoWindow : public IWindow {
public:
    TableWindow* table = nullptr;
    IStatusBar* bar = nullptr;
    IWindow* findBox = nullptr;
    Reference<MemorySource> source = new MemorySource;
    uint32_t nextId = 1;
    unsigned seed = 7;

    uint32_t random() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; }
    void fillRow(Item* it)
    {
        static const char* kinds[] = {"ether", "wlan", "bridge", "vlan", "bond"};
        char name[32];
        snprintf(name, sizeof name, "%s%u", kinds[it->id % 5], it->id);
        it->name = name;
        it->a = static_cast<int32_t>(random() % 1000);
        it->b = static_cast<int32_t>(random() % 200);
        it->position = static_cast<int32_t>(it->id);
        if (it->id % 97 == 0)
            it->comment = "uplink to the core switch";
    }
    void realize(IWindow* parent) override
    {
        createLightCanvas(parent, (int)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), 0);
        setText(string("Table demo"));
        SetTimer(getHandle(), 1, 250, nullptr);
    }
    bool isTopWindow() override { return true; }
    void paint(IDC*) override {}
    void layout() override
    {
        Rect c = getClientAreaBounds();
        Point size = bar->computeSize(c.width(), -1);
        Rect t = c, s = c;
        t.bottom = c.bottom - size.y;
        if (findBox) {
            Rect f = c;
            f.bottom = f.top + findBox->computeSize(c.width(), -1).y;
            findBox->setBounds(nullptr, f, 0);
            t.top = f.bottom + 2;
        }
        s.top = t.bottom;
        table->setBounds(nullptr, t, 0);
        bar->setBounds(nullptr, s, 0);
    }
    bool onMsg(unsigned msg, WPARAM, LPARAM, LRESULT*) override
    {
        if (msg == WM_CLOSE)
            PostQuitMessage(0), exit(0);
        if (msg == WM_TIMER)
            tick();
        return false;
    }
    // A burst of live changes: values change, a row comes, a row goes.
    void tick()
    {
        for (int k = 0; k < 20 && !source->items.empty(); ++k) {
            Item* it = source->items[random() % source->items.size()];
            it->a = static_cast<int32_t>(random() % 1000);
            source->fire(TABLE_CHANGED, it->id);
        }
        fillRow(source->liveAdd(nextId++));
        source->fire(TABLE_CHANGED, nextId - 1);
        if (source->items.size() > 10)
            source->liveRemove(source->items[random() % source->items.size()]->id);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    uint32_t rows = 3000;
    bool detail = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--detail"))
            detail = true;
        else
            rows = static_cast<uint32_t>(atoi(argv[i]));
    }
    DemoWindow* w = new DemoWindow();
    for (; w->nextId <= rows; ++w->nextId)
        w->fillRow(w->source->add(w->nextId));
    w->table = createTable(false);
    TableModel& m = w->table->model();
    m.addColumn(textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true), "Name",
                110, "", true, stringFilter(ITEM_MEMBER(name, mbr_type_string), nullptr), false);
    m.addColumn(numberBarColumn(ITEM_MEMBER(a, mbr_type_generic(4)), 1, 0, 1000), "Load", 140, "", true,
                nullptr, false);
    m.addColumn(textColumn(ITEM_MEMBER(b, mbr_type_generic(4)),
                           integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                "Queue", 70, "", true, integerFilter(ITEM_MEMBER(b, mbr_type_generic(4))), false);
    w->bar = createStatusBar();
    w->bar->addField(0);
    w->bar->setWeight(0, 10);
    w->bar->addField(1);
    w->bar->setText(1, "live: 20 changes every 250 ms");
    Reference<IStatusText> counts(createStatusText(w->bar, 0));
    w->table->setStatusText(counts);
    w->table->setSource(w->source);
    w->findBox = new TextEdit();
    w->add(w->findBox);
    w->table->setFindBox(w->findBox);
    w->add(w->table);
    w->add(w->bar);
    w->setBounds(nullptr, Rect(Point(80, 60), Point(520, 480)), 0);
    w->create(nullptr);
    w->layout();
    w->table->showFilterBar(true);
    if (detail)
        w->table->setDetailMode(true);
    setMainWindow(w);
    for (;;)
        processNextMessage();
}
