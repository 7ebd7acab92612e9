// linkdemo [--window] host[:port] user password
//
// Connects to a router, logs in through the secure session and prints the
// router's board information: a quick way to see the router link work without
// the rest of the program.
//
// --window first shows a plain top-level window, as any windowed program does before
// it is of use, and ends once the login is done and the window has painted: the
// least a windowed client can spend from its start to a login, which the start-up
// benchmark takes as its floor.
#include "api/connection/connection.h"
#include "api/connection/link_timer.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

namespace {

class Demo {
public:
    Demo(const char* user, const char* password) : user(user), password(password), result(1) {}

    void onState(IEvent* e)
    {
        IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
        if (!ce)
            return;
        if (ce->getState() == 1) {
            printf("connected, logging in as %s\n", user.c_str());
            fflush(stdout);
            getLogin()->login(user, password, createListener(this, &Demo::onLogin));
            return;
        }
        printf("connection closed: %s\n", ce->getText().length() ? ce->getText().c_str() : "(no reason)");
        finish(result == 0 ? 0 : 3);
    }

    void onLogin(IEvent* e)
    {
        ILoginResult* r = dynamic_cast<ILoginResult*>(e);
        if (!r)
            return;
        if (!r->isOk()) {
            printf(r->isNoAnswer() ? "the router did not answer the login\n" : "login failed\n");
            finish(2);
            return;
        }
        loggedIn = true;
        printf("logged in\n");
        printf("board name:   %s\n", boardName.c_str());
        printf("architecture: %s\n", boardArch.c_str());
        printf("family:       %s\n", boardFamily.c_str());
        printf("daughter:     %s\n", daughter.c_str());
        printf("has password: %s\n", hasPwd ? "yes" : "no");
        printf("policy:       0x%08x\n", getLogin()->getPolicy());
        printf("qs caps:      %u\n", qsCaps);
        printf("features:    ");
        for (uint32_t i = 0; i < boardFeatures.size(); ++i)
            printf(" %u", boardFeatures[i]);
        printf("\n");
        if (!window || painted)
            finish(0);
    }

    void onPainted()
    {
        painted = true;
        if (loggedIn)
            finish(0);
    }

    void onWatchdog(IEvent*)
    {
        printf("no result within 30 s\n");
        finish(4);
    }

    void finish(int code)
    {
        if (done)
            return;
        done = true;
        result = code;
        fflush(stdout);
        PostQuitMessage(code);
    }

    string user;
    string password;
    int result;
    bool done = false;
    bool window = false;
    bool loggedIn = false;
    bool painted = false;
};

Demo* theDemo = nullptr;

LRESULT CALLBACK windowProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg != WM_PAINT)
        return DefWindowProcA(h, msg, w, l);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    static const char text[] = "linkdemo";
    TextOutA(dc, 10, 10, text, (int)sizeof text - 1);
    EndPaint(h, &ps);
    if (theDemo)
        theDemo->onPainted();
    return 0;
}

// A plain top-level window, shown: what every windowed program pays before its
// first window is of use.
bool showWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "linkdemo_window";
    if (!RegisterClassA(&wc))
        return false;
    HWND h = CreateWindowA("linkdemo_window", "linkdemo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640, 420,
                           nullptr, nullptr, wc.hInstance, nullptr);
    return h != nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    bool window = argc > 1 && strcmp(argv[1], "--window") == 0;
    if (window) {
        --argc;
        ++argv;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: linkdemo [--window] host[:port] user password\n");
        return 64;
    }
    string host(argv[1]);
    uint32_t port = 8291;
    const char* colon = strrchr(argv[1], ':');
    // host:port, but a bare IPv6 address (more than one colon) has no port.
    if (colon && strchr(argv[1], ':') == colon) {
        host = string(argv[1], (uint32_t)(colon - argv[1]));
        port = (uint32_t)strtoul(colon + 1, nullptr, 10);
    }
    Demo demo(argv[2], argv[3]);
    theDemo = &demo;
    demo.window = window;
    if (window && !showWindow()) {
        fprintf(stderr, "linkdemo: no window\n");
        return 1;
    }
    Connection* c = createConnection(false);
    if (!c)
        return 1;
    Reference<EventListener> stateListener(createListener(&demo, &Demo::onState));
    c->addStateListener(stateListener);
    Reference<EventListener> watchdog(createListener(&demo, &Demo::onWatchdog));
    addTimer(30000, watchdog, nullptr, false);
    printf("connecting to %s port %u\n", host.c_str(), port);
    fflush(stdout);
    c->connect(host, port);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    removeTimer(watchdog, nullptr);
    c->removeStateListener(stateListener);
    int rc = demo.result;
    releaseLogin();
    releaseLooper();
    if (getConnection())
        getConnection()->close(false, string());
    releaseConnection();
    return rc;
}
