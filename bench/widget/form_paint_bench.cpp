// Painting a form of 200 fields (label and edit rows in a field pane) into an
// off-screen bitmap, beside a bare BitBlt of the same area in the same run, and
// the text measurements one repaint makes. Run it inside the test namespace:
//     tools/ns.sh tools/winerun build/win/bench/widget/bench_widget_form.exe
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "bench/host_window.h"
#include "bench/timing.h"
#include "vuz/gdi/dc.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"

namespace {

using benchhost::Host;
using benchtime::msSince;

}  // namespace

int main()
{
    const int fields = 200, rounds = 20;
    Host* host = new Host();
    IFieldPane* pane = createFieldPane(false);
    for (int i = 0; i < fields; ++i) {
        char name[32];
        wsprintfA(name, "Field %d:", i + 1);
        IWindow* e = createTextEdit(false, false, false);
        e->setText(string(name));
        pane->insertRowAfter(createLabel(string(name), false), e, nullptr, nullptr);
    }
    host->add(pane);
    // Shown (children paint only while shown) but off the screen.
    host->setBounds(nullptr, Rect(Point(-3000, -3000), Point(640, 480)), 0);
    host->create(nullptr);
    Point size = pane->computeSize(640, -1);
    // All rows in view: a tall pane painted into a bitmap of its size.
    size.y = size.y * 2 + 200;
    pane->setBounds(nullptr, Rect(Point(0, 0), size), 0);
    pane->layout();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, size.x, size.y);
    SelectObject(mem, bmp);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bmp2 = CreateCompatibleBitmap(screen, size.x, size.y);
    SelectObject(copy, bmp2);
    Reference<IDC> dc(createDC(pane, mem));

    pane->paintAll(dc);  // warm up: fonts, pens and extents made once
    unsigned long long before = textMeasureCount();
    pane->paintAll(dc);
    unsigned long long perRepaint = textMeasureCount() - before;

    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        pane->paintAll(dc);
    GdiFlush();
    double paint = msSince(t0, rounds);

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        BitBlt(copy, 0, 0, size.x, size.y, mem, 0, 0, SRCCOPY);
    GdiFlush();
    double blit = msSince(t0, rounds);

    printf("form of %d fields, %dx%d px\n", fields, size.x, size.y);
    printf("paint:          %8.3f ms per repaint\n", paint);
    printf("reference blit: %8.3f ms (BitBlt of the same area)\n", blit);
    printf("ratio:          %8.1f x\n", blit > 0 ? paint / blit : 0.0);
    printf("text measurements per repaint: %llu (%.2f per field)\n", perRepaint, (double)perRepaint / fields);
    fflush(stdout);
    host->destroy();
    ExitProcess(0);
}
