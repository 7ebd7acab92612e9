// What the router wants the user to see once per login: the notice about its default
// configuration (keep it, remove it, or read its script), its system note, and the
// password-change window when it demands a new password.
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/object/object.h"
#include "app/main/main_hooks.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/window/window.h"
#include "vuz/winmgr/window_manager.h"

using linkid::key;

namespace {
const uint32_t kDefaultConfigPath[] = {24, 8, 0xFFFFFFFF};
const uint32_t kSystemNotePath[] = {48, 5, 0xFFFFFFFF};
// Commands of the default configuration: keep it, remove it.
const uint32_t kCmdKeepDefaultConfig = 11;
const uint32_t kCmdRemoveDefaultConfig = 12;

const uint32_t kDescription = key(2, TAG_STRING);
const uint32_t kScript = key(3, TAG_STRING);
const uint32_t kNoteText = key(501, TAG_STRING);
const uint32_t kNoteShown = key(502, TAG_BOOL);
// In the start message: the router's system information asks for a new password.
const uint32_t kPasswordChangeDemanded = key(38, TAG_BOOL);

const char kDefaultConfigTail[] =
    "\r\nYou can click on \"Show Script\" to see the exact commands that are used to add and remove this "
    "default configuration.To remove this default configuration click on \"Remove Configuration\" or click "
    "on "
    "\"OK\" to continue. \r\n\r\nNOTE: If you are connected using the above IP and you remove it, you will "
    "be "
    "disconnected.\r\n";

nv::message replyOf(IEvent* e)
{
    MessageEvent* m = dynamic_cast<MessageEvent*>(e);
    return m ? m->getMessage() : nv::message();
}

class Notices : public virtual IBase {
public:
    void requestDefaultConfig()
    {
        if (IHandler* h = getGlobalHandler()) {
            nv::message m;
            h->requestCmd(CMD_GET, kDefaultConfigPath, m, createRefListener(this, &Notices::onDefaultConfig),
                          0);
        }
    }

    void requestSystemNote()
    {
        if (IHandler* h = getGlobalHandler()) {
            nv::message m;
            h->requestCmd(CMD_GET, kSystemNotePath, m, createRefListener(this, &Notices::onSystemNote), 0);
        }
    }

private:
    void onDefaultConfig(IEvent* e)
    {
        nv::message reply = replyOf(e);
        if (isError(reply, nullptr, nullptr))
            return;
        script = reply.getString(kScript, string());
        string text = reply.getString(kDescription, string());
        text.append(kDefaultConfigTail);
        Reference<IMessageBox> box(createBigMessageBox(string("Halvenix Default Configuration"), text));
        if (!box)
            return;
        // The box's own button keeps the configuration; an added button calls only
        // its own listener.
        box->setListener(createRefListener(this, &Notices::keepDefaultConfig));
        box->addEmptyButton();
        box->addButton(createRefListener(this, &Notices::removeDefaultConfig),
                       string("Remove Configuration"));
        box->addButton(createRefListener(this, &Notices::showDefaultConfigScript), string("Show Script..."));
        box->show();
    }

    void keepDefaultConfig(IEvent*) { send(kCmdKeepDefaultConfig); }
    void removeDefaultConfig(IEvent*) { send(kCmdRemoveDefaultConfig); }
    void showDefaultConfigScript(IEvent*)
    {
        showBigMessageBox(string("Halvenix Default Configuration Script"), script);
    }

    void send(uint32_t cmd)
    {
        if (IHandler* h = getGlobalHandler()) {
            nv::message m;
            h->sendCmd(cmd, kDefaultConfigPath, m);
        }
    }

    void onSystemNote(IEvent* e)
    {
        nv::message reply = replyOf(e);
        if (isError(reply, nullptr, nullptr) || !reply.getBool(kNoteShown, false))
            return;
        string note = reply.getString(kNoteText, string());
        if (note.length() != 0)
            showBigMessageBox(string("System Note"), note);
    }

    string script;
};
}  // namespace

void showPostLoginNotices(IWindow*)
{
    // Each login asks afresh; what a box still shown holds stays with that box.
    Reference<Notices> notices(new Notices);
    LoginInfo* login = getLogin();
    if (login && login->hasDefaultConfig())
        notices->requestDefaultConfig();
    notices->requestSystemNote();
}

void promptRouterPasswordChange(const nv::message& start)
{
    if (!start.getBool(kPasswordChangeDemanded, false))
        return;
    // The container by its title: producers answer to "service/container" short names.
    DescriptorService* service = dynamic_cast<DescriptorService*>(getService("System", "Password"));
    if (!service)
        return;
    IWindowProducer* producer = service->findProducer("Change Now");
    if (producer)
        openWindow(producer, nullptr);
}
