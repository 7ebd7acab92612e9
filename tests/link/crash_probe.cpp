// A program that dies on purpose, for the crash-report test: it installs the
// crash handler, connects to the router-side test peer (RUVELO_PEER) unless told
// not to, and then writes through a null pointer.
//   crash_probe connected   the report goes to the peer and to the log
//   crash_probe closed      connected, then closed: the log only
//   crash_probe offline     never connected: the log only
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/connection/connection.h"
#include "api/connection/crash_report.h"
#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"

#include <winsock2.h>
#include <windows.h>

namespace {

struct StateListener : EventListener {
    void onEvent(IEvent* e) override
    {
        IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
        if (ce)
            state = (int)ce->getState();
    }
    int state = -1;
};

bool pumpUntil(StateListener* l, DWORD ms)
{
    DWORD start = GetTickCount();
    while (l->state == -1 && GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return l->state != -1;
}

// Right after another Wine program died, creating a window may fail for a
// moment; the connection needs two hidden windows.
bool windowsWork()
{
    for (int i = 0; i < 50; ++i) {
        Reference<IWindow> w(createNullWindow(0x8001, nullptr));
        if (w) {
            w->destroy();
            return true;
        }
        Sleep(100);
    }
    return false;
}

volatile uintptr_t nowhere = 0;

__attribute__((noinline)) void crashHere()
{
    *(volatile int*)nowhere = 0x5A;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "connected";
    installCrashHandler();
    Reference<StateListener> states(new StateListener);
    if (strcmp(mode, "offline") != 0) {
        const char* peer = getenv("RUVELO_PEER");
        if (!peer || !strchr(peer, ':')) {
            fprintf(stderr, "crash_probe: RUVELO_PEER is not set\n");
            return 2;
        }
        char host[64];
        snprintf(host, sizeof host, "%.*s", (int)(strchr(peer, ':') - peer), peer);
        if (!windowsWork()) {
            fprintf(stderr, "crash_probe: no window can be created\n");
            return 4;
        }
        Connection* c = createConnection(false);
        c->addStateListener(states);
        c->connect(string(host), (uint32_t)atoi(strchr(peer, ':') + 1));
        if (!pumpUntil(states, 10000) || states->state != 1) {
            fprintf(stderr, "crash_probe: no connection\n");
            return 3;
        }
        if (strcmp(mode, "closed") == 0)
            c->close(false, string("closed by the probe"));
    }
    cout << "crash_probe: crashing (" << mode << ")" << endl;
    crashHere();
    return 0;
}
