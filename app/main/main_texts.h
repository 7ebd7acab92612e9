#pragma once
// The main window's texts that need no window: its title before and after the
// router has said who it is, the session box's label, and the session path taken
// from a session file's name. Platform-free, for the host build's tests.
#include "foundation/export.h"
#include "foundation/string.h"

// What the title is made of once the router has answered.
struct MainTitleParts {
    string login;
    string address;
    string identity;
    // The relay agent's connect-to, empty when the session does not go through one.
    string relayAgent;
    string version;
    string boardName;
    string daughter;
    string architecture;
};

// "login@address - RuVelo (64bit)", cut to 79 characters.
RUVELO_EXPORT string initialMainTitle(const string& login, const string& address);
// The full title; empty while the version is not known (the title then stays as it is).
RUVELO_EXPORT string mainTitle(const MainTitleParts& parts);
// The part of the session path after its last slash or backslash, each "%" shown as ":".
RUVELO_EXPORT string sessionLabel(const string& sessionPath);
// The session file's path without a trailing ".vor" (any letter case), which is only
// taken off a text longer than four characters.
RUVELO_EXPORT string sessionPathOf(const string& file);
