// The message loop's step (filter, accelerators, keyboard navigation, MDI keys and the
// tooltip relay before dispatch) under a flood of posted socket messages (0x8001 on a
// null window), beside a bare GetMessage/DispatchMessage loop over the same flood in
// the same run. Both deliver every message to the same null window's listener.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "vuz/mdi/mdi.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"

namespace {

const unsigned kSocketMessage = 0x8001;
// Posted queues hold 10,000 messages: flood in batches below that.
const unsigned kBatch = 5000;
const unsigned kBatches = 10;

unsigned delivered = 0;

class Count : public EventListener {
public:
    void onEvent(IEvent*) override { ++delivered; }
};

class PassFilter : public IMessageFilter {
public:
    bool filterMessage(MSG*) override { return false; }
};

// A main window whose accelerator table every step consults.
class Main : public IWindow {
public:
    void realize(IWindow* parent) override { createCanvas(parent, WS_OVERLAPPEDWINDOW, 0, false, nullptr); }
    bool isTopWindow() override { return true; }
};

void flood(HWND h)
{
    for (unsigned i = 0; i < kBatch; ++i)
        PostMessageA(h, kSocketMessage, 0, 0);
}

double nsPerMessage(std::chrono::steady_clock::duration d, unsigned n)
{
    return std::chrono::duration<double, std::nano>(d).count() / n;
}

}  // namespace

int main()
{
    Reference<EventListener> counter(new Count);
    Reference<IWindow> sink(createNullWindow(kSocketMessage, counter));
    if (!sink)
        return 1;
    HWND h = sink->getHandle();

    Reference<IWindow> main(new Main);
    main->create(nullptr);
    vector<ACCEL> keys;
    ACCEL a = {FCONTROL | FVIRTKEY, 'R', 100};
    keys.push_back(a);
    main->createAccelerators(keys);
    setMainWindow(main);
    PassFilter filter;
    setMessageFilter(&filter);
    Reference<MDIFrame> area(createMDIFrame());  // installs the MDI key step
    main->add(area);

    // Warm both paths once.
    flood(h);
    for (unsigned i = 0; i < kBatch; ++i)
        processNextMessage();

    delivered = 0;
    std::chrono::steady_clock::duration loop{}, bare{};
    for (unsigned b = 0; b < kBatches; ++b) {
        flood(h);
        auto t0 = std::chrono::steady_clock::now();
        for (unsigned i = 0; i < kBatch; ++i)
            processNextMessage();
        loop += std::chrono::steady_clock::now() - t0;

        flood(h);
        t0 = std::chrono::steady_clock::now();
        MSG msg;
        for (unsigned i = 0; i < kBatch; ++i) {
            GetMessageA(&msg, nullptr, 0, 0);
            DispatchMessageA(&msg);
        }
        bare += std::chrono::steady_clock::now() - t0;
    }
    unsigned n = kBatch * kBatches;
    if (delivered != 2 * n) {
        printf("delivered %u of %u messages\n", delivered, 2 * n);
        return 1;
    }
    double l = nsPerMessage(loop, n), r = nsPerMessage(bare, n);
    printf("message step, %u posted socket messages\n", n);
    printf("  toolkit step:   %8.0f ns/message\n", l);
    printf("  bare loop:      %8.0f ns/message (reference)\n", r);
    printf("  step overhead:  %8.0f ns/message (%.2fx)\n", l - r, r > 0 ? l / r : 0.0);
    clearMessageFilter(&filter);
    setMainWindow(nullptr);
    main->destroy();
    sink->destroy();
    return 0;
}
