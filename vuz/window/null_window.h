#pragma once
// Null windows: hidden top-level windows that turn one window message into an
// event for a listener. Timers (WM_TIMER) and sockets, host lookups and other
// asynchronous notifications (0x8001) are delivered through them.
#include "foundation/export.h"
#include "foundation/listener.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT NullWindow : public IWindow {
public:
    NullWindow(unsigned msg, EventListener* listener);
    ~NullWindow() override;
    void realize(IWindow* parent) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;

private:
    unsigned message;
    EventListener* listener;  // held
};

// A realized null window delivering `msg` to `listener` as a MsgEvent (source:
// the window). The caller keeps a reference and ends it with IWindow::destroy.
// Null when the native window could not be made.
RUVELO_EXPORT IWindow* createNullWindow(unsigned msg, EventListener* listener);
