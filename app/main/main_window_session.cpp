// The main window's session files and its own settings record.
#include "app/main/main_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/container/object_holder.h"
#include "api/launcher/launcher_window.h"
#include "app/data_directory.h"
#include "app/error_display.h"
#include "app/handoff_win.h"
#include "app/main/main_hooks.h"
#include "app/main/main_services.h"
#include "app/main/main_texts.h"
#include "app/main/ole_init.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "foundation/listener_list.h"
#include "foundation/stream.h"
#include "gen/holders/slot_field.h"
#include "gen/service/service_registry.h"
#include "vuz/convertor/convertor.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/sprite.h"
#include "vuz/mdi/mdi.h"
#include "vuz/menu/menu.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/persist/message.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer.h"
#include "vuz/winmgr/window_manager.h"


namespace {

// The settings keys of the main window's record.
const char kHidePasswordsKey[] = "hpwd";
const char kInlineCommentsKey[] = "inlc";
// Unlike the two flags, which are stored as one byte each, this value takes four bytes, and the
// readers check those lengths.
const char kZoomKey[] = "zoom";

string packByte(bool on)
{
    char b = on ? 1 : 0;
    return string(&b, 1);
}

// Returns false and leaves *out alone when the key is absent or its value is not exactly one byte,
// so the caller can keep its present setting. Any non-zero byte counts as true.
bool readByte(IMessage* record, const char* key, bool* out)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 1)
        return false;
    *out = (*v)[0] != 0;
    return true;
}

// Stores the low byte first whatever the machine's own order: 300 (0x12C) becomes 2C 01 00 00, and
// -1 becomes four FF bytes.
string packInt32(int32_t value)
{
    uint32_t v = (uint32_t)value;
    char b[4] = {(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF),
                 (char)((v >> 24) & 0xFF)};
    // The length is passed explicitly because the bytes may include zeros, which would end a C
    // string early.
    return string(b, 4);
}

// Reverses packInt32; a missing key or a value of any length but four gives the fallback.
int32_t readInt32(IMessage* record, const char* key, int32_t fallback)
{
    string* v = record->get(string(key));
    if (!v || v->length() != 4)
        return fallback;
    // Read as unsigned, since a byte of 0x80 or more would otherwise sign-extend and overwrite the
    // higher bytes when combined.
    const unsigned char* p = (const unsigned char*)v->data();
    return (int32_t)(p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sessions

void MainWindow::updateSessionLabel()
{
    showSessionState();
    relayout();
}

void MainWindow::showSessionState()
{
    if (sessionBox)
        sessionBox->setText(sessionLabel(sessionPath));
    if (sessionMenu) {
        if (sessionPath.length() > 0) {
            sessionMenu->setChecked(MAIN_CMD_AUTOSAVE, !autosaveOff);
            sessionMenu->enable(MAIN_CMD_AUTOSAVE, true);
        } else {
            // Without a session path autosave is shown unchecked and disabled, but autosaveOff
            // keeps its value and shows again once a path is set.
            sessionMenu->setChecked(MAIN_CMD_AUTOSAVE, false);
            sessionMenu->enable(MAIN_CMD_AUTOSAVE, false);
        }
    }
}

namespace {

// Returns false, with *chosen untouched, both when the user cancels and when the dialog fails.
bool askSessionFile(IWindow* owner, bool save, const string& sessionPath, string* chosen)
{
    char file[260];
    string initial(sessionPath);
    if (initial.length() > 0)
        initial.append(".vor");
    // The dialog uses this buffer for the suggested name and for its answer; a longer name is cut
    // to 259 characters plus the terminator.
    lstrcpynA(file, initial.c_str(), sizeof file);
    string folder;
    const char* s = sessionPath.c_str();
    // Finds the last backslash, -1 meaning none: for "C:\a\b" cut is 4 and the folder becomes
    // "C:\a".
    int cut = -1;
    for (uint32_t i = 0; i < sessionPath.length(); ++i)
        if (s[i] == '\\')
            cut = (int)i;
    if (cut >= 0) {
        folder = string(s, (uint32_t)cut);
    } else {
        folder = getDataDirectory();
        folder.append("\\sessions");
    }
    // The list must end in two NULs: one is written out, the literal's own terminator is the
    // other.
    static const char filter[] = "RuVelo Session\0*.VOR\0";
    OPENFILENAMEA record;
    DWORD flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    initOpenFileName(&record, file, owner->getHandle(), save ? "Save Session As" : "Open Session", filter,
                     "VOR", flags);
    // Only the pointer is stored, so folder has to outlive the dialog call below.
    record.lpstrInitialDir = folder.c_str();
    record.nFilterIndex = 1;
    BOOL ok = save ? GetSaveFileNameA(&record) : GetOpenFileNameA(&record);
    if (!ok)
        return false;
    *chosen = string(file);
    return true;
}

}  // namespace

void MainWindow::openSession()
{
    string file;
    if (!askSessionFile(this, false, sessionPath, &file)) {
        cout << "GetOpenFileName failed" << endl;
        return;
    }
    // Reached only after a file was chosen, so cancelling leaves the open windows and the session
    // as they were.
    closeAllWindows();
    sessionPath = sessionPathOf(file);
    sessionName = sessionPath;
    removeDashboardApplets();
    ::loadSettings(file);
    // Fetched after the file is loaded, so that it comes from the new session; with no record the
    // window keeps its current options.
    IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0x4000);
    if (record)
        loadSettings(record);
    updateSessionLabel();
}

void MainWindow::saveSession()
{
    string file(sessionPath);
    file.append(".vor");
    ::saveSettings(file);
}

void MainWindow::saveSessionAs()
{
    string file;
    if (!askSessionFile(this, true, sessionPath, &file)) {
        cout << "GetSaveFileName failed" << endl;
        return;
    }
    sessionPath = sessionPathOf(file);
    sessionName = sessionPath;
    // Built from sessionPath just as saveSession does, so later saves go to this same file.
    string path(sessionPath);
    path.append(".vor");
    ::saveSettings(path);
    updateSessionLabel();
}

void MainWindow::newSession()
{
    // An empty path also makes the label update below disable the autosave command.
    sessionPath = string();
    updateSessionLabel();
    // Nothing is written until a Save As names a file.
    clearSettings();
}

// ---------------------------------------------------------------------------
// Settings

void MainWindow::load(IMessage* record)
{
    loadSettings(record);
}

void MainWindow::save(IMessage* record, unsigned flags)
{
    saveSettings(record, flags);
}

void MainWindow::saveSettings(IMessage* record, unsigned flags)
{
    cout << "MainWindow::saveSettings" << endl;
    saveAllWindows(record);
    record->set(string(kHidePasswordsKey), packByte(hidePasswords));
    record->set(string(kInlineCommentsKey), packByte(inlineComments));
    record->set(string(kZoomKey), packInt32(getZoom()));
    saveDashboard(record, flags);
}

void MainWindow::loadSettings(IMessage* record)
{
    // Keeps the record alive through the calls below, up to its last use in loadDashboard.
    Reference<IMessage> hold(record);
    startWindowManager(this, record);
    bool on = false;
    // The stored flag is applied only if the login's policy has this bit; otherwise the record is
    // not even read for it.
    if ((getLogin()->getPolicy() & MAIN_POLICY_SHOW_PASSWORDS) && readByte(record, kHidePasswordsKey, &on))
        setHidePasswords(on);
    if (readByte(record, kInlineCommentsKey, &on))
        setInlineComments(on);
    // The record holds zoom steps, not a DPI, so the result is worked out from the DPI of the
    // window as it is now.
    int32_t steps = readInt32(record, kZoomKey, 0);
    int dpi = rescaleDPI(getWindowDpi(this), steps);
    if (dpi != getDpi())
        setZoomDpi(dpi);
    loadDashboard(record);
}
