/*
 * Event objects that carry window notifications and raw messages to listeners. Each one takes a
 * reference on its window or source when it is made and drops it when it is destroyed, so the
 * pointer a getter returns stays good while the event lives. A listener answers through setResult,
 * which the sender reads back after notifying.
 */
#include "vuz/window/window_event.h"

#include "vuz/window/window.h"

WindowEvent::WindowEvent(IWindow* w, unsigned c, int v) : window(w), code(c), value(v)
{
    // A null window is accepted: it is skipped here and again in the destructor.
    if (window)
        window->retain();
}

WindowEvent::~WindowEvent()
{
    if (window)
        window->release();
}

IWindow* WindowEvent::getWindow()
{
    return window;
}
int WindowEvent::getValue()
{
    return value;
}
int WindowEvent::getId()
{
    return id;
}
uint64_t WindowEvent::getData()
{
    return data;
}
int WindowEvent::getResult()
{
    return result;
}
void WindowEvent::setData(uint64_t d)
{
    data = d;
}
void WindowEvent::setId(int i)
{
    id = i;
}
void WindowEvent::setResult(int r)
{
    result = r;
}

MsgEvent::MsgEvent(IBase* s, uint64_t w, int64_t l) : source(s), wParam(w), lParam(l)
{
    if (source)
        source->retain();
}

MsgEvent::~MsgEvent()
{
    if (source)
        source->release();
}

IBase* MsgEvent::getSource()
{
    return source;
}
uint64_t MsgEvent::getWParam()
{
    return wParam;
}
int64_t MsgEvent::getLParam()
{
    return lParam;
}

WindowEvent* createWindowEvent(IWindow* window, unsigned code, int value)
{
    return new WindowEvent(window, code, value);
}

MsgEvent* createMsgEvent(IBase* source, uint64_t wParam, int64_t lParam)
{
    return new MsgEvent(source, wParam, lParam);
}
