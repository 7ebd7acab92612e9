#pragma once
// The process-wide login: logs the user in through the session, then reads the
// router's system information and quick-setup capabilities.
#include <stdint.h>

#include "api/connection/login_result.h"
#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class RUVELO_EXPORT LoginInfo : public virtual IBase {
public:
    LoginInfo();
    ~LoginInfo() override;

    virtual void login(const string& user, const string& password, EventListener* listener);
    // A logged-in session handed over from another instance.
    virtual void setSession(const string& user, const string& password, const nv::message& info);
    virtual void clearLoggedIn();
    virtual string getUser();
    virtual string getPassword();
    virtual uint32_t getPolicy();
    virtual bool hasDefaultConfig();
    virtual string getPrefsText();
    virtual void setPassword(const string& password);

    bool isLoggedIn() const { return loggedIn; }

private:
    void onInformation(IEvent* e);
    void handleInformation(const nv::message& reply);
    void onCapabilities(IEvent* e);

    string user;
    string password;
    uint32_t policy;
    bool defaultConfig;
    bool loggedIn;
    nv::message cachedInfo;
    string prefsText;
    Reference<EventListener> loginListener;
    Reference<EventListener> infoListener;
    Reference<EventListener> capsListener;
};

RUVELO_EXPORT LoginInfo* getLogin();
RUVELO_EXPORT void releaseLogin();

// Board information for code that links against the program.
extern "C" {
RUVELO_EXPORT extern uint32_t qsCaps;
RUVELO_EXPORT extern vector<unsigned int> boardFeatures;
RUVELO_EXPORT extern bool hasPwd;
RUVELO_EXPORT extern string boardName;
RUVELO_EXPORT extern string daughter;
RUVELO_EXPORT extern string boardFamily;
RUVELO_EXPORT extern string boardArch;
}
