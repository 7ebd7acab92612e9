// graphdemo: a window with a tabbed pane whose first page is a live graph fed once a
// second (sped up), and a question box over it; quits after a few seconds. Run it
// inside the test namespace:
//     tools/ns.sh tools/winerun build/win/tests/graph/graphdemo.exe
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "tests/widget/widget_fixture.h"
#include "vuz/graph/graph.h"
#include "vuz/graph/sliding_graph_model.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/widget/label.h"
#include "vuz/window/message_loop.h"

using namespace widgettest;

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 4;
    const char* parts = argc > 2 ? argv[2] : "gtb";  // graph, tabs, box
    Reference<IGraphModel> model(createDataRateGraphModel(2));
    IGraph* graph = createGraph(model);
    graph->addLine(string("rx"), Color(200, 0, 0));
    graph->addLine(string("tx"), Color(0, 0, 200));
    ITabbedPane* tabs = createTabbedPane();
    tabs->addTab(string("Traffic"), graph, 0);
    tabs->addTab(string("General"), createLabel(string("ether1"), true), 1);
    tabs->addTab(string("Status"), createLabel(string("running"), true), 2);
    tabs->addTab(string("Queues"), createLabel(string("none"), true), 3);
    Reference<ITabbedPane> keepTabs(tabs);
    FormWindow* form =
        makeForm(Rect(Point(40, 40), Point(640, 420)), strchr(parts, 't') ? (IWindow*)tabs : graph);
    setMainWindow(form);
    for (unsigned i = 0; i < 400; i++) {
        model->setValue(0, 1000 + i, 3000000 + (i * 7919 % 1000) * 4000);
        if (i % 50 < 45)
            model->setValue(1, 1000 + i, 800000 + (i * 104729 % 1000) * 1000);
    }
    form->invalidate(false);
    Reference<IMessageBox> box;
    if (strchr(parts, 'b'))
        box = showQuestionBox(string("Remove"), string("Remove the selected interface?"), nullptr);
    DWORD start = GetTickCount();
    SetTimer(nullptr, 0, 50, nullptr);
    while (GetTickCount() - start < (DWORD)seconds * 1000)
        processNextMessage();
    if (box)
        box->close();
    setMainWindow(nullptr);
    form->destroy();
    return 0;
}
