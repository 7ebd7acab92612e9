#pragma once
// The connect window's rules that need no window: what of the router's system
// information reaches the start message, the start message the form writes, the
// status texts of the road, the download rate and the retry countdown.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"

// Fields of the router's system information the shell reads.
enum : uint32_t {
    SYSINFO_MIN_VERSION = 0x20000016,
    SYSINFO_SKIN = 0x20000018,
};

// Copies the system-information fields the shell reads (board facts, policy,
// preferences, minimum client version, skin) from the router's reply into the
// start message. Nothing else is taken: the reply may name any field, and the
// start message also holds local paths, credentials and the session's own state,
// which a router must never set.
RUVELO_EXPORT void mergeSystemInformation(nv::message& start, const nv::message& reply);

// True when the router asks for a client newer than this one (an empty or absent
// minimum, or one that is no version text, asks for nothing).
RUVELO_EXPORT bool needsNewerClient(const nv::message& information);

// What the form holds when Connect is pressed.
struct ConnectForm {
    string connectTo;
    string login;
    string password;
    string session;
    string note;
    string group;
    string sessionsFolder;
    // The ReLVO agent to connect through (empty: connect directly).
    string agent;
    bool autosaveShown = false;
    bool autosave = true;
    bool autoReconnect = true;
    bool keepPassword = true;
    bool newWindowShown = true;
    bool newWindow = false;
    int32_t left = 0;
    int32_t top = 0;
};

// Writes the form's fields into the start message (fields the form does not own,
// such as the descriptor files, stay).
RUVELO_EXPORT void formToMessage(const ConnectForm& form, nv::message& start);

// "could not connect to X Reason:R"
RUVELO_EXPORT string connectFailedText(const string& connectTo, const string& reason);
// The last error followed by ". Will retry in N seconds".
RUVELO_EXPORT string retryText(const string& lastError, int count);
// "Downloading descriptors DONE of TOTAL RATE"; rateText may be empty.
RUVELO_EXPORT string downloadText(uint64_t done, uint64_t total, const string& rateText);

// The download rate as the status bar shows it: measured between updates at least
// half a second apart, shown in bits per second like every other transfer rate of
// the program.
class RUVELO_EXPORT RateMeter {
public:
    void start(uint64_t nowMs);
    // False while less than 500 ms passed since the previous update (nothing
    // changes then); otherwise the rate text (" at ..." or empty) and true.
    bool sample(uint64_t nowMs, uint64_t bytesNow, string* rateText);

private:
    uint64_t lastMs = 0;
    uint64_t lastBytes = 0;
};

// The retry countdown after a failed connect: the text of each step and whether
// the next step connects.
class RUVELO_EXPORT RetryCountdown {
public:
    void start(const string& lastError, int count);
    void stop();
    bool isRunning() const { return running; }
    // The status text of the current step.
    string text() const;
    // One second passed: false while counting on, true when the count had reached
    // 0 and it is time to connect (the countdown then stops).
    bool tick();
    int remaining() const { return count; }
    const string& lastError() const { return error; }
    void clearError() { error = string(); }

private:
    string error;
    int count = 0;
    bool running = false;
};

// The Session text for a session file chosen with Browse...: the path without the
// sessions folder and the "\" after it, and without its ".vor" ending.
RUVELO_EXPORT string sessionTextFromPath(const string& folder, const string& path);

// The legacy login's answer to the router's challenge: one zero byte, then MD5 of
// (a zero byte, the password, the challenge).
RUVELO_EXPORT nv::bytes legacyResponse(const string& password, const nv::bytes& challenge);
