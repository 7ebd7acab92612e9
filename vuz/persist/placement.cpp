/*
 * Saves the main window's position and size in the main settings record and puts the window back
 * from it. Saving converts the normal rectangle to 96 DPI; restoring scales it to the window's
 * current DPI, fits it to a monitor and then either shows the window or leaves the show in
 * pendingShow. showPlacedMainWindow later uses up that one slot. The settings must have been read
 * before a restore, and a save reaches the disk only through saveSettings.
 */
#include "vuz/persist/placement.h"

#include <windows.h>

#include "foundation/stream.h"
#include "vuz/gdi/dpi.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/window.h"

namespace {

enum { PLACEMENT_BYTES = 44 };
// encode and decode handle eleven 4-byte fields, 11 * 4 = 44; a structure of another size would no
// longer match them.
static_assert(sizeof(WINDOWPLACEMENT) == PLACEMENT_BYTES, "WINDOWPLACEMENT is 44 bytes");

void put32(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

uint32_t get32(unsigned char const* p)
{
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

string encode(WINDOWPLACEMENT const& wp)
{
    uint32_t f[11] = {wp.length,
                      wp.flags,
                      wp.showCmd,
                      (uint32_t)wp.ptMinPosition.x,
                      (uint32_t)wp.ptMinPosition.y,
                      (uint32_t)wp.ptMaxPosition.x,
                      (uint32_t)wp.ptMaxPosition.y,
                      (uint32_t)wp.rcNormalPosition.left,
                      (uint32_t)wp.rcNormalPosition.top,
                      (uint32_t)wp.rcNormalPosition.right,
                      (uint32_t)wp.rcNormalPosition.bottom};
    unsigned char b[PLACEMENT_BYTES];
    for (int i = 0; i < 11; ++i)
        put32(b + 4 * i, f[i]);
    return string((char const*)b, PLACEMENT_BYTES);
}

// Screen coordinates from a file shared between people: kept in a range that
// no scaling can overflow.
int32_t sane(uint32_t v)
{
    int32_t c = (int32_t)v;
    return c < -32768 ? -32768 : (c > 32767 ? 32767 : c);
}

// Fills wp only when both the value's size and the length stored in its first field are 44. flags
// and showCmd pass through unchecked, and placeMainWindow narrows showCmd afterwards.
bool decode(string* value, WINDOWPLACEMENT& wp)
{
    if (!value || value->size() != PLACEMENT_BYTES)
        return false;
    unsigned char const* b = (unsigned char const*)value->data();
    if (get32(b) != PLACEMENT_BYTES)
        return false;
    wp.length = PLACEMENT_BYTES;
    wp.flags = get32(b + 4);
    wp.showCmd = get32(b + 8);
    wp.ptMinPosition.x = sane(get32(b + 12));
    wp.ptMinPosition.y = sane(get32(b + 16));
    wp.ptMaxPosition.x = sane(get32(b + 20));
    wp.ptMaxPosition.y = sane(get32(b + 24));
    wp.rcNormalPosition.left = sane(get32(b + 28));
    wp.rcNormalPosition.top = sane(get32(b + 32));
    wp.rcNormalPosition.right = sane(get32(b + 36));
    wp.rcNormalPosition.bottom = sane(get32(b + 40));
    return true;
}

Rect toRect(RECT const& r)
{
    Rect x;
    x.left = r.left;
    x.top = r.top;
    x.right = r.right;
    x.bottom = r.bottom;
    return x;
}

RECT toRECT(Rect const& r)
{
    RECT x = {r.left, r.top, r.right, r.bottom};
    return x;
}

}  // namespace

void storeAllSettings()
{
    cout << "App::saveAllSettings" << endl;
    // getSettings also replaces the record's flags with its argument, so the main record has flags
    // 0 after this call and 0x4000 after a restore.
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0);
    IWindow* main = getMainWindow();
    if (!main) {
        cout << "WARNING: no main window, placement not stored" << endl;
        return;
    }
    // Held because save runs the window's own code, which could otherwise drop the last reference
    // while main is still needed below.
    Reference<IWindow> holdMain(main);
    Reference<IPersistent> persistent(getPersistent(main));
    // The window's own state goes in first, so the two placement keys set below win over the same
    // keys written by save.
    if (persistent)
        persistent->save(record, 0);
    WINDOWPLACEMENT wp;
    ZeroMemory(&wp, sizeof wp);
    wp.length = PLACEMENT_BYTES;
    if (main->getWindowPlacement(&wp)) {
        // At 192 DPI the factor is 0.5, so an edge at 1200 is stored as 600. placeMainWindow
        // applies the inverse.
        double factor = 96.0 / getWindowDpi(main);
        wp.rcNormalPosition = toRECT(toRect(wp.rcNormalPosition).scale(factor));
        record->set("winsize", encode(wp));
        record->set("pos", packRect(main->getBounds()));
    }
    cout << "App::saveAllSettings done" << endl;
}

namespace {
// The show loadAllSettings left for later. The window is found again by its handle:
// one closed in the meantime is not shown, and nothing here keeps it alive.
struct PendingShow {
    HWND handle = nullptr;
    bool placed = false;  // a stored placement to apply, else a plain show
    WINDOWPLACEMENT wp;
};
PendingShow pendingShow;
}  // namespace

void showPlacedMainWindow()
{
    // The slot is copied and cleared before the window is touched, so a second call, even one made
    // while the window is being shown, does nothing.
    PendingShow p = pendingShow;
    pendingShow.handle = nullptr;
    IWindow* main = p.handle ? IWindow::findWindow(p.handle) : nullptr;
    if (!main || main->isDestroyed())
        return;
    Reference<IWindow> holdMain(main);
    if (p.placed)
        main->setWindowPlacement(&p.wp);
    else
        main->setVisible(true);
}

void loadAllSettings(Point const& position, bool show)
{
    // Placement comes first, so load finds the window at its restored size. With show true the
    // window is already visible by then.
    placeMainWindow(position, show);
    IWindow* main = getMainWindow();
    if (!main)
        return;
    Reference<IWindow> holdMain(main);
    Reference<IPersistent> persistent(getPersistent(main));
    if (persistent)
        persistent->load(getSettings(SETTINGS_MAIN, nullptr, 0x4000));
}

void placeMainWindow(Point const& position, bool show)
{
    // Cleared before anything can return early, so a show left by an earlier call is dropped even
    // when this one finds no main window.
    pendingShow.handle = nullptr;
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0x4000);
    IWindow* main = getMainWindow();
    if (!main) {
        cout << "WARNING: no main window, placement not restored" << endl;
        return;
    }
    Reference<IWindow> holdMain(main);
    bool moved = position != Point(0, 0);
    WINDOWPLACEMENT wp;
    ZeroMemory(&wp, sizeof wp);
    if (decode(record->get("winsize"), wp)) {
        // Starts as the stored normal rectangle and stays so when "pos" is absent or malformed,
        // because unpackRect then leaves r alone.
        Rect r = toRect(wp.rcNormalPosition);
        unpackRect(record->get("pos"), r);
        if (moved)
            r.moveTo(position);
        // The window is moved to its last bounds before its DPI is read on the next line, so the
        // factor is taken from where the window now stands.
        main->setBounds(nullptr, r, 0);
        Rect normal = toRect(wp.rcNormalPosition).scale(getWindowDpi(main) / 96.0);
        if (moved)
            normal.moveTo(position);
        // Fitting follows scaling and moving, since either can push the rectangle off the monitor;
        // the work area below is looked up from the fitted result.
        fitWindowInMonitor(normal, main->computeSize(SIZE_MINIMUM, SIZE_MINIMUM));
        wp.rcNormalPosition = toRECT(normal);
        Rect work = getWorkArea(normal);
        // The stored maximized corner is replaced by the corner of the work area the window now
        // belongs to.
        wp.ptMaxPosition.x = work.left;
        wp.ptMaxPosition.y = work.top;
        // The window never starts minimized, nor hidden by a damaged file: only a
        // maximized placement is kept as it is.
        if (wp.showCmd != SW_SHOWMAXIMIZED)
            wp.showCmd = SW_SHOWNORMAL;
        if (show) {
            main->setWindowPlacement(&wp);
        } else {
            // Laid out at the size it will show with, so that what loads into it
            // finds its final layout.
            if (wp.showCmd == SW_SHOWNORMAL)
                main->setBounds(nullptr, normal, 0);
            pendingShow.handle = main->getHandle();
            pendingShow.placed = true;
            pendingShow.wp = wp;
        }
    } else {
        RECT wa;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
        Point size = main->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        // Half of the spare room goes on each side: in a work area from 0 to 1920 a window 800
        // wide starts at (1920 - 800) / 2 = 560.
        Point corner(wa.left + (wa.right - wa.left - size.x) / 2, wa.top + (wa.bottom - wa.top - size.y) / 2);
        if (moved)
            corner = position;
        Rect r(corner, size);
        fitWindowInMonitor(r, main->computeSize(SIZE_MINIMUM, SIZE_MINIMUM));
        main->setBounds(nullptr, r, 0);
        if (show) {
            main->setVisible(true);
        } else {
            pendingShow.handle = main->getHandle();
            // Makes showPlacedMainWindow use a plain setVisible, as wp holds no decoded placement
            // on this path.
            pendingShow.placed = false;
        }
    }
}

bool saveSettings(string const& path)
{
    // Without a main window this only logs a warning; the records are still written, and the
    // result speaks for the file alone.
    storeAllSettings();
    return writeSettingsFile(path);
}
