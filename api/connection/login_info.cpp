/*
 * Logs a user in through the looper's session and collects what the router says about itself. The
 * steps form a chain: login sends the information request, its reply is stored and triggers the
 * capabilities request, and that reply ends the chain with a success result for the waiting
 * listener. The results go partly into the object and partly into process-wide globals, which the
 * next reply overwrites. One shared instance is made on first use and lives until it is released.
 */
#include "api/connection/login_info.h"

#include "api/connection/handler.h"
#include "api/connection/looper.h"
#include "foundation/stream.h"

extern "C" {
uint32_t qsCaps = 0;
vector<unsigned int> boardFeatures;
bool hasPwd = false;
string boardName;
string daughter;
string boardFamily;
string boardArch;
}

namespace {
const uint32_t kInfoCmd = 7;
const uint32_t kCapsCmd = 5;
const uint32_t kInfoPath[] = {13, 4, 0xFFFFFFFF};
const uint32_t kCapsPath[] = {120, 0xFFFFFFFF};

const uint32_t kPolicy = 0x0800000B;
const uint32_t kPrefs = 0x20000002;
const uint32_t kArch = 0x20000011;
const uint32_t kBoard = 0x20000012;
const uint32_t kDefaultConfig = 0x00000013;
const uint32_t kDaughter = 0x20000014;
const uint32_t kBoardName = 0x20000015;
const uint32_t kFamily = 0x20000017;
const uint32_t kHasPwd = 0x0000001C;
const uint32_t kHardware = 0x28000028;
const uint32_t kFeatures = 0x8800006D;
const uint32_t kQsCaps = 0x08000001;

// Board text, board name or architecture to family. The rows are product data;
// a router that names its family itself needs none.
struct BoardRow {
    const char* board;
    const char* family;
};
// The row with a null board ends the search, so further rows must come before it.
const BoardRow boardTable[] = {{nullptr, nullptr}};

string familyFromBoard(const string& board, const string& name, const string& arch)
{
    for (const BoardRow* r = boardTable; r->board; ++r)
        if (board == r->board || name == r->board || arch == r->board)
            return string(r->family);
    return string();
}

LoginInfo* theLogin = nullptr;
}

LoginInfo::LoginInfo() : policy(0), defaultConfig(false), loggedIn(false)
{
    // Both listeners are made once and reused for each request, which lets the destructor cancel
    // by listener alone.
    infoListener = createListener(this, &LoginInfo::onInformation);
    capsListener = createListener(this, &LoginInfo::onCapabilities);
}

LoginInfo::~LoginInfo()
{
    // The requests' listeners do not keep this object: a reply that came after
    // it had gone must find no entry. Without a looper no request is pending.
    if (!peekLooper())
        return;
    // getGlobalHandler makes a looper when there is none, so it may only be called after the check
    // above.
    IHandler* g = getGlobalHandler();
    g->cancel(infoListener);
    g->cancel(capsListener);
}

void LoginInfo::login(const string& u, const string& p, EventListener* listener)
{
    loginListener = listener;
    // For a user who is already logged in, the stored information is replayed as if it had just
    // arrived. The chain then goes on with the capabilities request and the listener still gets
    // its result.
    if (u == user && loggedIn) {
        handleInformation(cachedInfo);
        return;
    }
    user = u;
    password = p;
    getLooper()->getProxy()->login(user, password, listener);
    nv::message m;
    getGlobalHandler()->requestCmd(kInfoCmd, kInfoPath, m, infoListener, 0);
}

// Fills cachedInfo and sets loggedIn, so that a later login for the same user takes the short path
// and sends no login to the proxy.
void LoginInfo::setSession(const string& u, const string& p, const nv::message& info)
{
    user = u;
    password = p;
    cachedInfo = info;
    loggedIn = true;
}

void LoginInfo::clearLoggedIn()
{
    loggedIn = false;
}

string LoginInfo::getUser()
{
    return user;
}

string LoginInfo::getPassword()
{
    return password;
}

uint32_t LoginInfo::getPolicy()
{
    return policy;
}

bool LoginInfo::hasDefaultConfig()
{
    return defaultConfig;
}

string LoginInfo::getPrefsText()
{
    return prefsText;
}

void LoginInfo::setPassword(const string& p)
{
    password = p;
}

void LoginInfo::onInformation(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me)
        return;
    handleInformation(me->getMessage());
}

void LoginInfo::handleInformation(const nv::message& r)
{
    // Keeps the object alive until the end of the method, whatever the calls below release.
    Reference<IBase> self(this);
    // An error reply leaves the earlier values in place, but the capabilities request still goes
    // out.
    if (!isError(r, nullptr, nullptr)) {
        policy = r.getU32(kPolicy, 0);
        prefsText = r.getString(kPrefs, string());
        boardArch = r.getString(kArch, string());
        // Cleared first, so that a board that reports no features does not keep the list of an
        // earlier router.
        boardFeatures.clear();
        if (r.hasItem(kHardware)) {
            nv::message hw = r.getMessage(kHardware, nv::message());
            if (hw.hasArray(kFeatures))
                boardFeatures = hw.getU32Array(kFeatures);
        }
        boardName = r.getString(kBoardName, string());
        daughter = r.getString(kDaughter, string());
        boardFamily = r.getString(kFamily, string());
        hasPwd = r.getBool(kHasPwd, false);
        defaultConfig = r.getBool(kDefaultConfig, false);
        cout << "boardName=<" << boardName << ">" << endl;
        cout << "boardArch=<" << boardArch << ">" << endl;
        cout << "boardFamily=<" << boardFamily << ">" << endl;
        // From here on an empty string is the only form of "no daughter".
        if (daughter == "none")
            daughter = string();
        // A family named by the router wins; the table is searched only when that field is empty
        // or absent.
        if (boardFamily.length() == 0) {
            string board = r.getString(kBoard, string());
            boardFamily = familyFromBoard(board, boardName, boardArch);
            cout << "board=<" << board << ">" << endl;
            cout << "boardFamily2=<" << boardFamily << ">" << endl;
        }
    }
    nv::message m;
    getGlobalHandler()->requestCmd(kCapsCmd, kCapsPath, m, capsListener, 0);
    loggedIn = true;
    cout << "logged in!!!" << endl;
}

void LoginInfo::onCapabilities(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me)
        return;
    Reference<IBase> self(this);
    nv::message r = me->getMessage();
    qsCaps = r.getU32(kQsCaps, 0);
    cout << "got qs caps=" << qsCaps << endl;
    loggedIn = true;
    // The member is emptied before the call: the result is given once, and a listener that starts
    // another login from onEvent does not lose the listener it has just set.
    if (loginListener) {
        Reference<EventListener> l(loginListener);
        loginListener = nullptr;
        Reference<IEvent> ev(createLoginResult(true, false));
        l->onEvent(ev);
    }
}

LoginInfo* getLogin()
{
    if (!theLogin) {
        theLogin = new LoginInfo();
        theLogin->retain();
    }
    return theLogin;
}

void releaseLogin()
{
    LoginInfo* l = theLogin;
    // Cleared before the release, so that a getLogin call made during destruction does not return
    // the dying object.
    theLogin = nullptr;
    if (l)
        l->release();
}
