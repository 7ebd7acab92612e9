// Relayout of a deep form: 200 rows of label and field (a stack pane of flow
// panes) inside surrounded panes nested as deep as MDI windows nest them. The
// figure is the number of size queries each leaf window gets per relayout, at
// nesting depths 1 to 16, beside the depth-1 form measured in the same run as the
// reference: it must stay bounded as the depth grows. Time per relayout is shown too.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "vuz/panes/flow_pane.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/panes/surrounded_pane.h"

namespace {

long long queries = 0;

class Leaf : public IWindow {
public:
    Leaf(Point least, Point most) : least(least), most(most) {}
    Point computeSize(int w, int h) override
    {
        ++queries;
        if (w == 0 && h == 0)
            return least;
        if (w == SIZE_MAXIMUM)
            return most;
        int x = w < least.x ? least.x : (w > most.x ? most.x : w);
        return Point(w == SIZE_PREFERRED ? least.x : x, least.y);
    }
    int getBaseline(int h) override { return h * 3 / 4; }
    Point least, most;
};

const int kRows = 200;

IWindow* form(int depth, int* leaves)
{
    IWindow* rows = createStackPane(2, Insets(4, 4, 4, 4));
    for (int i = 0; i < kRows; ++i) {
        IFlowPane* row = createFlowPane(6, false, false);
        row->add(new Leaf(Point(90, 16), Point(90, 16)));
        row->add(new Leaf(Point(120, 20), Point(600, 20)));
        rows->add(row);
        *leaves += 2;
    }
    IWindow* inner = rows;
    for (int d = 0; d < depth; ++d) {
        ISurroundedPane* frame = createSurroundedPane(4, 4);
        frame->setInsets(Insets(2, 2, 2, 2));
        frame->setTop(new Leaf(Point(50, 18), Point(16384, 18)));
        frame->setCenter(inner);
        *leaves += 1;
        inner = frame;
    }
    return inner;
}

struct Figure {
    double perLeaf;
    double usPerRelayout;
};

Figure measure(int depth)
{
    int leaves = 0;
    Reference<IWindow> root(form(depth, &leaves));
    const int rounds = 20;
    queries = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        // What a relayout of the top window asks: its limits, then the pass.
        root->computeSize(SIZE_MINIMUM, SIZE_MINIMUM);
        root->computeSize(SIZE_MAXIMUM, SIZE_MAXIMUM);
        root->setBounds(nullptr, Rect(Point(0, 0), Point(800 + (i & 1) * 40, 9000)), 0);
    }
    auto t1 = std::chrono::steady_clock::now();
    Figure f;
    f.perLeaf = (double)queries / rounds / leaves;
    f.usPerRelayout = std::chrono::duration<double, std::micro>(t1 - t0).count() / rounds;
    return f;
}

}  // namespace

int main()
{
    Figure ref = measure(1);
    printf("relayout of a %d-row form: size queries per leaf window per relayout\n", kRows);
    printf("  reference (depth 1): %.2f queries/leaf, %.0f us/relayout\n", ref.perLeaf, ref.usPerRelayout);
    for (int depth : {2, 4, 8, 16}) {
        Figure f = measure(depth);
        printf("  depth %2d:            %.2f queries/leaf (%.2fx the reference), %.0f us/relayout\n", depth,
               f.perLeaf, f.perLeaf / ref.perLeaf, f.usPerRelayout);
    }
    return 0;
}
