// The connect window's Check For Updates page and its Upgrade button: a second
// handler subscribed to the upgrade checker (local handler 4) shows its change log and
// status; Upgrade first counts the other running copies, which must close before the
// program's file can be replaced.
#include <windows.h>

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "app/connect/connect_window_class.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "foundation/stream.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/timer.h"

using linkid::key;

namespace {
const uint32_t kUpgradePath[] = {0, LOCAL_UPGRADE, 0xFFFFFFFF};
const uint32_t kObjs = key(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kChangeLog = key(3, TAG_STRING);
const uint32_t kNewer = key(4, TAG_BOOL);
const uint32_t kStatusText = key(5, TAG_STRING);
// Command 1 of the checker: download and install.
const uint32_t kCmdUpgrade = 1;
// How long the other copies have to answer the census, or to close.
const unsigned kAnswerMs = 1000;
}  // namespace

void ConnectWindow::checkForUpdates()
{
    if (updateHandler)
        return;
    updateHandler = createHandler(nullptr, 0xFFFFFFFF);
    updateListener = createListener(this, &ConnectWindow::onUpdateNotice);
    nv::message m;
    updateHandler->subscribe(updateListener, kUpgradePath, m);
    beginConnecting();
    changeLog->setText(string());
    changeLog->setVisible(true);
    tabs->setVisible(false);
    relayout();
}

void ConnectWindow::dropUpdateHandler()
{
    if (upgradeTimer != 0)
        removeTimerByID(upgradeTimer);
    upgradeTimer = 0;
    if (updateHandler) {
        nv::message m;
        updateHandler->unsubscribe(updateListener, kUpgradePath, m);
        updateHandler->close();
    }
    updateHandler = nullptr;
    updateListener = nullptr;
}

void ConnectWindow::endUpdateCheck()
{
    dropUpdateHandler();
    if (changeLog && changeLog->isVisible()) {
        changeLog->setVisible(false);
        tabs->setVisible(true);
        relayout();
    }
}

void ConnectWindow::onUpdateNotice(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me || !updateHandler)
        return;
    nv::message notice = me->getMessage();
    const vector<nv::bytes>& objs = notice.getMessageArrayRef(kObjs);
    for (size_t i = 0; i < objs.size(); ++i) {
        nv::message o(objs[i].data(), (uint32_t)objs[i].size());
        if (o.hasItem(kChangeLog))
            changeLog->setText(o.getString(kChangeLog, string()));
        if (o.hasItem(kStatusText)) {
            string t = o.getString(kStatusText, string());
            showStatus(t, false);
            // A failed download leaves the page with a way back and a second try.
            if (t.find("ERROR: ") == 0 || t.find("failed: ") == 0)
                showButton(CONNECT_CANCEL, true);
        }
        // Not while an upgrade runs (it hid Cancel).
        if (o.getBool(kNewer, false) && buttons->isButtonVisible(CONNECT_CANCEL))
            showButton(CONNECT_UPGRADE, true);
    }
}

void ConnectWindow::upgrade()
{
    showButton(CONNECT_CANCEL, false);
    showButton(CONNECT_UPGRADE, false);
    instanceCount = 0;
    UINT instance = getInstanceMessage();
    if (instance != 0)
        SendNotifyMessageA(HWND_BROADCAST, instance, 0, (LPARAM)getHandle());
    upgradeTimer = addTimer(kAnswerMs, createRefListener(this, &ConnectWindow::onCensusDone), this, false);
}

void ConnectWindow::onCensusDone(IEvent*)
{
    upgradeTimer = 0;
    cout << "active windows=" << instanceCount << endl;
    if (instanceCount == 0) {
        sendUpgradeCommand(nullptr);
        return;
    }
    showQuestionBox(string("Confirm Upgrade"),
                    string("To upgrade RuVelo, all RuVelo instances needs to be closed. Proceed?"),
                    createRefListener(this, &ConnectWindow::onUpgradeAnswer));
}

void ConnectWindow::onUpgradeAnswer(IEvent* e)
{
    BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
    if (!b || b->getValue() == 0) {
        Reference<IWindow> hold(this);
        endUpdateCheck();
        flow->cancel();
        return;
    }
    UINT instance = getInstanceMessage();
    if (instance != 0)
        SendNotifyMessageA(HWND_BROADCAST, instance, 2, (LPARAM)getHandle());
    upgradeTimer =
        addTimer(kAnswerMs, createRefListener(this, &ConnectWindow::sendUpgradeCommand), this, false);
}

void ConnectWindow::sendUpgradeCommand(IEvent*)
{
    upgradeTimer = 0;
    // Cancelled meanwhile: nothing is downloaded.
    if (!updateHandler)
        return;
    nv::message m;
    updateHandler->requestCmd(kCmdUpgrade, kUpgradePath, m,
                              createRefListener(this, &ConnectWindow::onUpgradeReply), 0);
}

void ConnectWindow::onUpgradeReply(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me || !updateHandler)
        return;
    string why;
    if (isError(me->getMessage(), nullptr, &why)) {
        showStatus(why, false);
        showButton(CONNECT_CANCEL, true);
    }
}
