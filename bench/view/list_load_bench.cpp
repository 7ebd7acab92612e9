// A list editor view loading 1,000 elements into a field pane (one row view, pane and
// buttons per element), beside building the same number of bare edits into a field
// pane in the same run. Run it inside the test namespace:
//     tools/ns.sh tools/winerun build/win/bench/view/bench_view_list.exe
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "bench/host_window.h"
#include "bench/timing.h"
#include "foundation/vector.h"
#include "tests/view/list_row_source.h"
#include "vuz/convertor/accessor.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"

namespace {

using benchhost::Host;
using benchtime::msSince;

Host* makeHost(IWindow* pane)
{
    Host* host = new Host();
    host->add(pane);
    host->setBounds(nullptr, Rect(Point(-3000, -3000), Point(640, 480)), 0);
    host->create(nullptr);
    return host;
}

}  // namespace

int main()
{
    const int elements = 1000;
    vector<unsigned int> list;
    for (int i = 0; i < elements; ++i)
        list.push_back(1000 + i);

    // The list editor: the header sits in a field pane; load adds one row per element.
    IFieldPane* pane = createFieldPane(false);
    Reference<IView> view(
        multiView(string("Ports"), &list, arrayAccessor(0), new NumberRows, -1, 0, false, nullptr, nullptr));
    IWindow* label = view->createLabel();
    pane->insertRowAfter(label, view->createWidget(label), nullptr, nullptr);
    Host* host = makeHost(pane);
    auto t0 = std::chrono::steady_clock::now();
    view->load();
    pane->layout();
    double listMs = msSince(t0);

    // The reference: the same number of bare edits with their text, in a field pane.
    IFieldPane* bare = createFieldPane(false);
    Host* host2 = makeHost(bare);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < elements; ++i) {
        char text[16];
        wsprintfA(text, "%d", 1000 + i);
        IWindow* e = createTextEdit(false, false, false);
        e->setText(string(text));
        bare->insertFullRowAfter(e, nullptr);
    }
    bare->layout();
    double bareMs = msSince(t0);

    printf("list editor view, %d elements loaded: %.1f ms (%d rows)\n", elements, listMs,
           multiViewRowCount(view));
    printf("reference, %d bare edits built: %.1f ms\n", elements, bareMs);
    printf("ratio: %.2f\n", bareMs > 0 ? listMs / bareMs : 0.0);
    view = nullptr;
    host->destroy();
    host2->destroy();
    return 0;
}
