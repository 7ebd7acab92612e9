/*
 * Pure helpers for connecting: they turn the form into a start message, fold the router's system
 * information into it, judge the client version, word the status texts, measure the download rate,
 * count down a retry and compute the legacy login answer. None of them waits, owns a timer or
 * reads a clock; callers pass in the time and call tick() themselves. The only state kept between
 * calls is in RateMeter and RetryCountdown, and both need start() before their other methods give
 * meaningful results.
 */
#include "app/connect/connect_logic.h"

#include "api/connection/md5.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "app/version.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/rate.h"

namespace {
// The system-information fields the shell reads, by full key. Board facts, policy
// and preferences go on to the login record at session start; the minimum client
// version and the skin name are read by the connect road itself.
const uint32_t kStringFields[] = {
    0x20000002,  // preferences text
    0x20000010,  // version
    0x20000011,  // architecture
    0x20000012,  // board
    0x20000014,  // daughter board
    0x20000015,  // board name
    SYSINFO_MIN_VERSION,
    0x20000017,  // family
    SYSINFO_SKIN,
};
const uint32_t kU32Fields[] = {
    0x0800000B,  // policy
};
const uint32_t kBoolFields[] = {
    0x00000013,  // default configuration
    0x0000001C,  // has password
    0x00000026,  // the router demands a new password (read after login)
};
const uint32_t kMessageFields[] = {
    0x28000028,  // hardware (features)
};

// Saturates instead of wrapping: a plain cast would turn 0x100000005 into 5, so a huge download
// would show as a few bytes.
uint32_t clamp32(uint64_t v)
{
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
}
}  // namespace

// Copies listed keys only, and only when the reply holds them, so a field the router left out
// keeps the value already in start rather than being overwritten by a default.
void mergeSystemInformation(nv::message& start, const nv::message& reply)
{
    for (uint32_t key : kStringFields)
        if (reply.hasItem(key))
            start.setString(key, reply.getString(key, string()));
    for (uint32_t key : kU32Fields)
        if (reply.hasU32(key))
            start.setU32(key, reply.getU32(key, 0));
    for (uint32_t key : kBoolFields)
        if (reply.hasBool(key))
            start.setBool(key, reply.getBool(key, false));
    for (uint32_t key : kMessageFields)
        if (reply.hasItem(key))
            start.setMessage(key, reply.getMessage(key, nv::message()));
}

// A router that names no minimum accepts this client, and so does one whose minimum equals the
// client's own version.
bool needsNewerClient(const nv::message& information)
{
    string minimum = information.getString(SYSINFO_MIN_VERSION, string());
    if (minimum.length() == 0)
        return false;
    return parseVersion(string(RUVELO_VERSION_TEXT)) < parseVersion(minimum);
}

void formToMessage(const ConnectForm& form, nv::message& start)
{
    start.setString(START_LOGIN, form.login);
    start.setString(START_PASSWORD, form.password);
    string address(form.connectTo);
    // Trimmed: a blank copied along with the address is no part of it.
    while (address.length() > 0 && (address[0] == ' ' || address[0] == '\t'))
        address.erase(0, 1);
    while (address.length() > 0 &&
           (address[address.length() - 1] == ' ' || address[address.length() - 1] == '\t'))
        address.erase(address.length() - 1, 1);
    start.setString(START_CONNECT_TO, address);
    start.setBool(START_SECURE, true);
    // Built from the trimmed address, so this must come after both loops; stray blanks would
    // otherwise reach the path.
    start.setString(START_SESSION_FILE, sessionFilePath(form.sessionsFolder, form.session, address));
    start.setString(START_SESSION, form.session);
    // Off is recorded only when the box was shown and left unticked; a hidden box never turns
    // autosave off.
    start.setBool(START_AUTOSAVE_OFF, form.autosaveShown && !form.autosave);
    start.setBool(START_AUTO_RECONNECT, form.autoReconnect);
    start.setBool(START_KEEP_PASSWORD, form.keepPassword);
    start.setString(START_NOTE, form.note);
    start.setString(START_GROUP, form.group);
    // A negative corner, as on a monitor left of the main one, survives the cast as its bit
    // pattern; readers must cast back to int32_t.
    start.setU32(START_WINDOW_LEFT, (uint32_t)form.left);
    start.setU32(START_WINDOW_TOP, (uint32_t)form.top);
    start.setBool(START_NEW_WINDOW, form.newWindowShown && form.newWindow);
}

string connectFailedText(const string& connectTo, const string& reason)
{
    string s("could not connect to ");
    s.append(connectTo);
    s.append(" Reason:");
    s.append(reason);
    return s;
}

string retryText(const string& lastError, int count)
{
    string s(lastError);
    s.append(". Will retry in ");
    s.append(integer2string(count));
    s.append(" seconds");
    return s;
}

string downloadText(uint64_t done, uint64_t total, const string& rateText)
{
    string s("Downloading descriptors ");
    s.append(bytes2string(clamp32(done)));
    s.append(" of ");
    s.append(bytes2string(clamp32(total)));
    s.append(rateText);
    return s;
}

void RateMeter::start(uint64_t nowMs)
{
    lastMs = nowMs;
    lastBytes = 0;
}

bool RateMeter::sample(uint64_t nowMs, uint64_t bytesNow, string* rateText)
{
    // Also keeps elapsed at 500 or more, so the division below cannot be by zero. A refused sample
    // leaves the baseline alone, and its bytes count in the next one.
    if (nowMs < lastMs + 500)
        return false;
    uint64_t elapsed = nowMs - lastMs;
    // A byte count that went backwards counts as no movement instead of wrapping. For example,
    // 64000 bytes in 500 ms give 128000 bytes per second, shown as 1024000 bits.
    uint64_t moved = bytesNow >= lastBytes ? bytesNow - lastBytes : 0;
    uint64_t bytesPerSecond = moved * 1000 / elapsed;
    // The bit-rate formatter takes bits, as every transfer rate the program shows.
    *rateText = bitrate2string(" at ", clamp32(bytesPerSecond * 8));
    lastMs = nowMs;
    lastBytes = bytesNow;
    return true;
}

void RetryCountdown::start(const string& lastError, int n)
{
    error = lastError;
    count = n < 0 ? 0 : n;
    running = true;
}

void RetryCountdown::stop()
{
    running = false;
}

string RetryCountdown::text() const
{
    return retryText(error, count);
}

// Returns true when the wait is over. Started with 2, the first tick leaves 1 and returns false,
// the second returns true; started with 0 or less, the first tick already returns true.
bool RetryCountdown::tick()
{
    if (count > 0)
        --count;
    if (count > 0)
        return false;
    running = false;
    return true;
}

string sessionTextFromPath(const string& folder, const string& path)
{
    string text(path);
    // Only a file inside the folder: a folder "C:\sx" is not inside "C:\s".
    string inside(folder);
    inside.append("\\");
    // With an empty folder the prefix would be a lone backslash, which is no folder to strip.
    if (folder.length() > 0)
        stripPrefix(text, inside.c_str());
    // The suffix match guarantees four characters, so the erase position cannot underflow. With
    // folder "C:\s", the path "C:\s\home.vor" becomes "home".
    if (endsWithNoCase(text, ".vor"))
        text.erase(text.length() - 4, 4);
    return text;
}

// Hashes a zero byte, the password and the challenge, in that order, and returns the digest behind
// another zero byte. The router compares against its own hash, so neither the order nor the
// leading zero may change.
nv::bytes legacyResponse(const string& password, const nv::bytes& challenge)
{
    MD5Context md5;
    uint8_t zero = 0;
    md5.update(&zero, 1);
    md5.update(password.c_str(), password.length());
    if (!challenge.empty())
        md5.update(challenge.data(), (uint32_t)challenge.size());
    string digest = md5.final();
    nv::bytes out;
    out.push_back(0);
    for (uint32_t i = 0; i < digest.length(); ++i)
        out.push_back((unsigned char)digest[i]);
    return out;
}
