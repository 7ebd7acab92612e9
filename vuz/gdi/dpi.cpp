// The process-wide DPI state and the scaling built on it. GUI thread only.
#include "vuz/gdi/dpi.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <windows.h>

#include "foundation/base.h"
#include "foundation/stream.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/font.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

namespace {

int currentDpi = 0;
int startingDpi = 0;
int emSize = 0;

const int kTable[] = {72, 96, 120, 144, 192};
const int kTableSize = 5;

typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);

// Looked up once: the function exists from Windows 10 on.
GetDpiForWindowFn dpiForWindow()
{
    static bool looked = false;
    static GetDpiForWindowFn fn = nullptr;
    if (!looked) {
        looked = true;
        HMODULE user32 = LoadLibraryExA("user32.dll", nullptr, 0);
        if (user32)
            fn = (GetDpiForWindowFn)(void*)GetProcAddress(user32, "GetDpiForWindow");
    }
    return fn;
}

int screenDpi()
{
    Reference<IDC> screen(createScreenDC());
    return screen ? GetDeviceCaps(screen->getHandle(), LOGPIXELSY) : 96;
}

int scale(int a, int numerator, int denominator)
{
    return (int)((int64_t)a * numerator / denominator);
}

}  // namespace

int getWindowDpi(IWindow* window)
{
    if (GetDpiForWindowFn fn = dpiForWindow()) {
        HWND handle = window && window->isRealized() ? window->getHandle() : nullptr;
        if (UINT dpi = fn(handle))
            return (int)dpi;
    }
    return screenDpi();
}

int snapDpi(int dpi)
{
    // Walk to the nearest table entry (ties go to the larger), stopping at the first entry
    // that is farther away than the one before.
    int i = 0;
    while (i + 1 < kTableSize && llabs((long long)dpi - kTable[i + 1]) <= llabs((long long)dpi - kTable[i]))
        ++i;
    if (dpi == kTable[i])
        return dpi;
    // Off the table: step away from the entry in the direction of the value, so that
    // snapDpi(e + 1) and snapDpi(e - 1) are the neighbours of every table value e.
    if (dpi < kTable[i])
        return kTable[i > 0 ? i - 1 : 0];
    return kTable[i + 1 < kTableSize ? i + 1 : i];
}

int initDpi()
{
    if (currentDpi == 0) {
        IWindow* main = getMainWindow();
        currentDpi = main ? snapDpi(getWindowDpi(main)) : 96;
        cout << "DPI=" << currentDpi << endl;
    }
    if (startingDpi == 0)
        startingDpi = currentDpi;
    return currentDpi;
}

int getDpi()
{
    return initDpi();
}

int getDpiIfKnown()
{
    return currentDpi;
}

void setDpi(int dpi, int startDpi)
{
    currentDpi = dpi;
    startingDpi = startDpi;
    cout << "DPI CHANGED to " << dpi << endl;
    emSize = 0;
}

int rescaleDPI(int startDpi, int zoom)
{
    int r = snapDpi(startDpi);
    // Past either end of the table a step changes nothing, so a huge zoom ends early.
    for (int i = 0; i < zoom && r != kTable[kTableSize - 1]; ++i)
        r = snapDpi(r + 1);
    for (int i = 0; i > zoom && r != kTable[0]; --i)
        r = snapDpi(r - 1);
    cout << "rescaleDPI starting-dpi=" << startDpi << ", zoom=" << zoom << " result=" << r << endl;
    return r;
}

int getZoom()
{
    int b = initDpi();
    int a = snapDpi(startingDpi);
    int n = 0;
    for (int guard = 0; b > a && guard < kTableSize * 2; ++guard) {
        b = snapDpi(b - 1);
        ++n;
    }
    for (int guard = 0; b < a && guard < kTableSize * 2; ++guard) {
        b = snapDpi(b + 1);
        --n;
    }
    return n;
}

int scaleToDpi(int a)
{
    return scale(a, initDpi(), 96);
}

Rect scaleToDpi(Rect const& r)
{
    Rect s;
    s.left = scaleToDpi(r.left);
    s.top = scaleToDpi(r.top);
    s.right = scaleToDpi(r.right);
    s.bottom = scaleToDpi(r.bottom);
    return s;
}

int scaleFromDpi(int a)
{
    return scale(a, 96, initDpi());
}

Rect scaleFromDpi(Rect const& r)
{
    Rect s;
    s.left = scaleFromDpi(r.left);
    s.top = scaleFromDpi(r.top);
    s.right = scaleFromDpi(r.right);
    s.bottom = scaleFromDpi(r.bottom);
    return s;
}

int emToPixels(float ems)
{
    if (emSize == 0) {
        Reference<IDC> dc = createMeasuringDC();
        if (dc.get()) {
            dc->selectFont(getDefaultGUIFont());
            emSize = dc->getTextExtent(string("M")).y;
            cout << "EMS=" << emSize << endl;
        }
    }
    float v = (float)emSize * ems;
    return (int)roundf(v);  // halves away from zero
}
