#pragma once
// Where a top-level window of one class was when it first showed, recorded by a hook on
// the calling thread while the watch lives: a window that is shown once where it
// belongs, not first at its first size and then moved.
#include <windows.h>

#include <string.h>

class FirstShowWatch {
public:
    explicit FirstShowWatch(const char* windowClass)
    {
        className = windowClass;
        shownYet = false;
        hook = SetWindowsHookExA(WH_CALLWNDPROC, onCall, nullptr, GetCurrentThreadId());
    }
    ~FirstShowWatch() { stop(); }
    FirstShowWatch(const FirstShowWatch&) = delete;
    FirstShowWatch& operator=(const FirstShowWatch&) = delete;

    bool installed() const { return hook != nullptr; }
    void stop()
    {
        if (hook)
            UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    bool shown() const { return shownYet; }
    // The window's frame in screen coordinates when it first showed.
    RECT firstRect() const { return first; }
    // It showed, and it stands now where it first showed.
    bool shownOnceWhereItIs(HWND h) const
    {
        RECT now;
        GetWindowRect(h, &now);
        return shownYet && now.left == first.left && now.top == first.top && now.right == first.right &&
               now.bottom == first.bottom;
    }

private:
    static LRESULT CALLBACK onCall(int code, WPARAM w, LPARAM l)
    {
        const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(l);
        if (code == HC_ACTION && m->message == WM_WINDOWPOSCHANGED && !shownYet &&
            (reinterpret_cast<const WINDOWPOS*>(m->lParam)->flags & SWP_SHOWWINDOW)) {
            char name[64] = "";
            GetClassNameA(m->hwnd, name, sizeof name);
            if (strcmp(name, className) == 0) {
                shownYet = true;
                GetWindowRect(m->hwnd, &first);
            }
        }
        return CallNextHookEx(nullptr, code, w, l);
    }

    // A hook has no context of its own: one watch at a time per process.
    static inline const char* className = "";
    static inline bool shownYet = false;
    static inline RECT first = {};
    HHOOK hook = nullptr;
};
