#pragma once
// Fixtures of the widget tests and the demo form: a top-level form window that
// gives its one content window the whole client area, and an enumeration over a
// list of names that can change and tell its listeners.
#include <windows.h>

#include "foundation/enum.h"
#include "foundation/enum.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

namespace widgettest {

class FormWindow : public IWindow {
public:
    void realize(IWindow* parent) override
    {
        createCanvas(parent, (int)(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), 0, true, nullptr);
    }
    bool isTopWindow() override { return true; }
    void layout() override
    {
        IWindow* c = getChild(nullptr);
        if (c)
            c->setBounds(nullptr, getClientAreaBounds(), 0);
    }
    void paint(IDC*) override {}
    bool onMsg(unsigned msg, WPARAM, LPARAM, LRESULT*) override
    {
        if (msg == WM_CLOSE && quitOnClose)
            PostQuitMessage(0);
        return false;
    }
    bool quitOnClose = false;
};

// A shown form window at `bounds` (screen coordinates) holding `content`; `Form` is
// the form class, for tests whose form answers its own size.
template <class Form = FormWindow>
Form* makeForm(Rect const& bounds, IWindow* content)
{
    Form* w = new Form();
    w->add(content);
    w->setBounds(nullptr, bounds, 0);
    w->create(nullptr);
    w->layout();
    return w;
}

// Values 0..n-1 (or the given ones) with names; an empty name means "no name".
class NamedEnum : public IEnum, public IEventSource {
public:
    void add(unsigned value, char const* name)
    {
        values_.push_back(value);
        names.push_back(string(name));
    }
    void removeAt(unsigned i)
    {
        values_.erase(values_.begin() + i);
        names.erase(names.begin() + i);
    }
    void fire(int type, unsigned value)
    {
        Reference<IEnumEvent> e(createEnumEvent((IEnumEvent::EventType)type, value, false));
        for (uint32_t i = 0; i < listeners.size(); ++i)
            listeners[i]->onEvent(e);
    }
    void values(vector<unsigned int>& out) override
    {
        for (uint32_t i = 0; i < values_.size(); ++i)
            out.push_back(values_[i]);
    }
    bool name(unsigned value, string* n) override
    {
        for (uint32_t i = 0; i < values_.size(); ++i)
            if (values_[i] == value) {
                if (names[i].empty())
                    return false;
                if (n)
                    *n = names[i];
                return true;
            }
        return false;
    }
    IEventSource* changeSource() override { return this; }
    void addListener(EventListener* l) override
    {
        l->retain();
        listeners.push_back(l);
    }
    void removeListener(EventListener* l) override
    {
        for (uint32_t i = 0; i < listeners.size(); ++i)
            if (listeners[i] == l) {
                listeners.erase(listeners.begin() + i);
                l->release();
                return;
            }
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_EVENT_SOURCE)
            return static_cast<IEventSource*>(this);
        return IEnum::cast(id);
    }
    ~NamedEnum() override
    {
        for (uint32_t i = 0; i < listeners.size(); ++i)
            listeners[i]->release();
    }
    unsigned listenerCount() const { return listeners.size(); }

private:
    vector<unsigned> values_;
    vector<string> names;
    vector<EventListener*> listeners;
};

// An enumeration of `count` values named "<prefix>NN".
inline NamedEnum* numberedEnum(unsigned count, char const* prefix)
{
    NamedEnum* e = new NamedEnum();
    for (unsigned i = 0; i < count; ++i) {
        char name[64];
        wsprintfA(name, "%s%02u", prefix, i);
        e->add(i, name);
    }
    return e;
}

// Counts the events a listener receives.
class Counter : public EventListener {
public:
    void onEvent(IEvent* e) override
    {
        ++count;
        if (hook)
            hook(e);
    }
    int count = 0;
    void (*hook)(IEvent*) = nullptr;
};

}  // namespace widgettest

namespace widgettest {

// A lightweight surface that leaves its children where the test puts them.
class Board : public IWindow {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }
    void paint(IDC* dc) override { fillColor(dc, getBounds(), SysColor(COLOR_BTNFACE)); }
};

// Sets or clears Ctrl and Shift in this thread's key state, as GetKeyState reads it.
inline void holdKeys(bool ctrl, bool shift)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_LSHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace widgettest
