#include "vuz/window/null_window.h"

#include "vuz/window/window_event.h"

NullWindow::NullWindow(unsigned msg, EventListener* l) : message(msg), listener(l)
{
    if (listener)
        listener->retain();
}

NullWindow::~NullWindow()
{
    if (listener)
        listener->release();
}

void NullWindow::realize(IWindow* parent)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        createWindowClass(string("halvenix_null"), 0, nullptr, nullptr, 0, 0);
    }
    createWindow(parent, string("halvenix_null"), 0, 0, nullptr, false);
}

bool NullWindow::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    // A hidden helper is no window of the user's: a close sent to every top-level
    // window (as a session's end sends it) would otherwise take the program's timers
    // with it, the one that ends the program included.
    if (msg == WM_CLOSE) {
        *result = 0;
        return true;
    }
    if (msg != message)
        return false;
    // Hold the listener for the call: it may destroy this window from inside.
    Reference<EventListener> keep(listener);
    Reference<MsgEvent> e(createMsgEvent(this, (uint64_t)w, (int64_t)l));
    if (listener)
        listener->onEvent(e);
    *result = 0;
    return true;
}

IWindow* createNullWindow(unsigned msg, EventListener* listener)
{
    NullWindow* w = new NullWindow(msg, listener);
    w->setVisible(false);
    w->create(nullptr);
    if (!w->isRealized()) {
        // Nobody else holds it: the first release deletes it.
        w->release();
        return nullptr;
    }
    return w;
}
