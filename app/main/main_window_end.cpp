// The main window's safe mode, undo and redo, and how its session ends.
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

// The 0xFFFFFFFF ends the path and is no part of it: pathIs stops there, so this one matches a
// sender of exactly [17]. A path without the end mark would be read past its array.
const uint32_t kSafeModePath[] = {17, 0xFFFFFFFF};

// Commands of the safe-mode handler.
enum : uint32_t {
    CMD_UNDO = 0x80001,
    CMD_REDO = 0x80002,
    CMD_SAFE_MODE_ENTER = 0x80003,
    CMD_SAFE_MODE_LOST = 0x80004,
    CMD_SAFE_MODE_LEAVE = 0x80005,
};

// Key under which a safe-mode session id travels both ways: onSafeModeReply reads it from the
// answer to entering, onSafeModeButton sends it back when leaving.
const uint32_t kStdId = linkid::key(STD_ID, TAG_U32);

// An event that carries no message gives an empty one, so callers can read fields with their
// defaults instead of testing for null.
nv::message replyOf(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    return me ? me->getMessage() : nv::message();
}

// Matches the whole sender path, not a prefix: {24, 0, 0xFFFFFFFF} accepts [24, 0] but neither
// [24] nor [24, 0, 5]. The lengths are compared first, which keeps the loop inside both arrays.
bool pathIs(const nv::message& m, const uint32_t* path)
{
    vector<uint32_t> from = m.getU32Array(linkid::kFrom);
    uint32_t n = 0;
    while (path[n] != 0xFFFFFFFF)
        ++n;
    if (from.size() != n)
        return false;
    for (uint32_t i = 0; i < n; ++i)
        if (from[i] != path[i])
            return false;
    return true;
}

void postQuit(IEvent*)
{
    PostQuitMessage(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Safe mode, undo and redo

void MainWindow::onToolbar(IEvent* e)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(e);
    if (!te)
        return;
    // Keeps the window alive until the handler returns, whatever the calls below let go of.
    Reference<IWindow> self(this);
    nv::message m;
    switch (te->getId()) {
    case MAIN_BUTTON_SAFE_MODE:
        onSafeModeButton(toolbar->isChecked(MAIN_BUTTON_SAFE_MODE));
        break;
    case MAIN_BUTTON_UNDO:
        getGlobalHandler()->requestCmd(CMD_UNDO, kSafeModePath, m, undoListener, 0);
        break;
    case MAIN_BUTTON_REDO:
        getGlobalHandler()->requestCmd(CMD_REDO, kSafeModePath, m, redoListener, 0);
        break;
    default:
        break;
    }
}

// Entering is a request, and the session id is known only once onSafeModeReply has run. Leaving
// needs that id, so a release before the answer sends nothing here; onSafeModeReply sees the
// raised button and calls this again.
void MainWindow::onSafeModeButton(bool pressed)
{
    nv::message m;
    if (pressed) {
        getGlobalHandler()->requestCmd(CMD_SAFE_MODE_ENTER, kSafeModePath, m, safeModeListener, 0);
        return;
    }
    if (safeModeSession != 0xFFFFFFFF) {
        m.setU32(kStdId, safeModeSession);
        getGlobalHandler()->sendCmd(CMD_SAFE_MODE_LEAVE, kSafeModePath, m);
        // Cleared at once, without waiting for an answer: onNotification then ignores a leave
        // notice for this session, and onClose no longer asks.
        safeModeSession = 0xFFFFFFFF;
    }
}

void MainWindow::onSafeModeReply(IEvent* e)
{
    Reference<IWindow> self(this);
    nv::message reply = replyOf(e);
    if (isError(reply, nullptr, nullptr)) {
        toolbar->setChecked(MAIN_BUTTON_SAFE_MODE, false);
        showError(string("Could not enable Safe Mode"), reply);
        return;
    }
    // An answer without an id leaves 0xFFFFFFFF, which means no safe mode is held.
    safeModeSession = reply.getU32(kStdId, 0xFFFFFFFF);
    // Released meanwhile: the router's session is let go at once.
    if (!toolbar->isChecked(MAIN_BUTTON_SAFE_MODE))
        onSafeModeButton(false);
}

void MainWindow::onUndoReply(IEvent* e)
{
    // Each reply is passed on, success included; telling the two apart is left to showError.
    showError(string("Could not Undo"), replyOf(e));
}

void MainWindow::onRedoReply(IEvent* e)
{
    showError(string("Could not Redo"), replyOf(e));
}

void MainWindow::onNotification(IEvent* e)
{
    Reference<IWindow> self(this);
    nv::message m = replyOf(e);
    uint32_t cmd = m.getU32(linkid::kCmd, 0);
    // Counts only while a session is held, so the notice of a leave this window sent itself shows
    // no box.
    if (safeModeSession != 0xFFFFFFFF && pathIs(m, kSafeModePath) &&
        (cmd == CMD_SAFE_MODE_LOST || cmd == CMD_SAFE_MODE_LEAVE)) {
        toolbar->setChecked(MAIN_BUTTON_SAFE_MODE, false);
        safeModeSession = 0xFFFFFFFF;
        showMessageBox(string("Info"), string("Safe Mode released by other process"), nullptr);
        return;
    }
    static const uint32_t clockPath[] = {24, 0, 0xFFFFFFFF};
    if (pathIs(m, clockPath) && cmd == 0x60001)
        routerClockNotification(m);
}

void MainWindow::onActivity(IEvent* e)
{
    IActivityEvent* a = dynamic_cast<IActivityEvent*>(e);
    // The field holds a plain IWindow, so the cast relies on only an IMeter ever being stored in
    // it.
    if (a && meter)
        static_cast<IMeter*>(meter.get())->setLevel((int)a->getLevel());
}

// ---------------------------------------------------------------------------
// Closing and ending

void MainWindow::onClose()
{
    Reference<IWindow> self(this);
    if (safeModeSession == 0xFFFFFFFF) {
        quit();
        return;
    }
    // Nothing ends yet: the answer arrives in onQuitAnswer, which either quits or does nothing
    // more than drop a pending disconnect.
    showQuestionBox(string("RuVelo"), string("You are in Safe Mode.  Quitting will unroll changes. Quit?"),
                    quitListener);
}

void MainWindow::onQuitAnswer(IEvent* e)
{
    BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
    if (b && b->getValue() != 0)
        quit();
    else
        disconnectRequested = false;
}

void MainWindow::quit()
{
    if (phase == MAIN_PHASE_QUITTING)
        return;
    Reference<IWindow> self(this);
    // Set before the connection is closed, so that onConnectionState takes the coming state 0 as a
    // wanted end and not as a lost connection. It also turns a second call into a no-op.
    phase = MAIN_PHASE_QUITTING;
    if (!autosaveOff)
        ::saveSettings(string());
    stopWindowManager();
    // With a connection the window is not destroyed here: onConnectionState does it when state 0
    // arrives.
    if (Connection* c = getConnection())
        c->close(true, string());
    else
        destroy();
}

void MainWindow::endWith(const char* title, const char* text)
{
    // The window stays until the box is closed; endBoxListener then leads to its destruction.
    showMessageBox(string(title), string(text), endBoxListener);
}

void MainWindow::onEndBoxClosed(IEvent*)
{
    destroy();
}

void MainWindow::onConnectionState(IEvent* e)
{
    IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
    if (!ce)
        return;
    Reference<IWindow> self(this);
    // The previous state tells the two failures apart: 1 to 0 is a lost session, any other value
    // to 0 an attempt that never connected.
    uint32_t before = connectionState;
    connectionState = ce->getState();
    if (connectionState != 0)
        return;
    if (before != 1 && phase != MAIN_PHASE_QUITTING) {
        string text("Could not connect to ");
        text.append(address);
        text.append("!");
        // The fixed words take 22 characters, so an address of up to 233 fits whole; a longer one
        // loses its end and the exclamation mark.
        if (text.length() > 255)
            text = string(text.c_str(), 255);
        phase = MAIN_PHASE_ENDED;
        endWith("Could not connect", text.c_str());
        return;
    }
    // The end is already under way, so a further state 0 must not start a second copy.
    if (phase == MAIN_PHASE_ENDED)
        return;
    nv::message copy(startMessage);
    if (phase == MAIN_PHASE_QUITTING) {
        cout << "closing down" << endl;
        if (!disconnectRequested) {
            destroy();
            return;
        }
        // After a Disconnect the new copy must not connect again by itself.
        copy.setBool(START_NO_AUTO_CONNECT, true);
    } else {
        if (!autosaveOff)
            ::saveSettings(string());
        stopWindowManager();
        phase = MAIN_PHASE_ENDED;
        copy.setBool(START_CONNECTION_LOST, true);
        // Written out although false, since the copied start message may still carry true from an
        // earlier Disconnect.
        copy.setBool(START_NO_AUTO_CONNECT, false);
    }
    Rect b = getBounds();
    // A negative position survives as its unsigned bit pattern: -8 is sent as 0xFFFFFFF8, and the
    // reader has to cast it back to a signed value.
    copy.setU32(START_WINDOW_LEFT, (uint32_t)b.left);
    copy.setU32(START_WINDOW_TOP, (uint32_t)b.top);
    letGoOfConnection();
    startChildSession(copy);
    destroy();
}

// Runs twice when a session is handed on, first from onConnectionState and then from destroyed, so
// each step must bear repeating.
void MainWindow::letGoOfConnection()
{
    // The connection may outlive this window (until the process ends): neither its
    // state changes nor its activity ticks may reach the window once it is gone.
    if (Connection* c = getConnection()) {
        c->removeStateListener(stateListener);
        c->removeActivityListener(activityListener);
    }
    releaseLooper();
    releaseConnection();
}

void MainWindow::destroyed()
{
    cout << "MainWindow::destroyed" << endl;
    unregisterFilesDropTarget(this);
    letGoOfConnection();
    // The mark is cleared through the login record, so this has to come before releaseLogin.
    getLogin()->clearLoggedIn();
    releaseLogin();
    dropTitleSources();
    stopRouterClock();
    releaseIconSprites();
    unregisterPersistent(static_cast<IWindow*>(this), this);
    // The launcher's entries of open windows hold this window: they go with it.
    resetLauncher();
    setMainWindow(nullptr);
    // Posted once the destruction has run to its end: under Wine a quit posted while
    // the window's children are still being destroyed can get lost on the way.
    static FunctionListener quitLater(&postQuit);
    // The listener is static, not allocated: the extra reference keeps its count from falling to
    // zero when the timer lets go of it.
    quitLater.retain();
    addTimer(0, &quitLater, nullptr, false);
}
