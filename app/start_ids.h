#pragma once
// Full keys of the start message's fields: the message that tells a copy of the
// program whom to connect to and how, and that may carry a logged-in connection
// handed over by another copy.
#include <stdint.h>

enum : uint32_t {
    START_LOGIN = 0x20000001,
    START_PASSWORD = 0x20000003,
    START_CONNECT_TO = 0x200003e8,
    START_SECURE = 0x000003e9,
    START_SESSION_FILE = 0x200003ea,
    START_HANDOVER = 0x280003eb,
    START_PACKAGE_INDEX = 0x300003ec,
    START_CONNECTION_LOST = 0x000003ed,
    START_DESCRIPTOR_FILES = 0xa00003ee,
    START_ADDRESS_FILE = 0x200003ef,
    START_ADDRESS_MASTER = 0x200003f0,
    START_WINDOW_LEFT = 0x080003f1,
    START_WINDOW_TOP = 0x080003f2,
    START_AUTOSAVE_OFF = 0x000003f3,
    START_SESSION = 0x200003f4,
    START_NEW_WINDOW = 0x000003f5,
    START_RELAY_AGENT = 0x280003f6,
    START_KEEP_PASSWORD = 0x000003f7,
    START_NOTE = 0x200003f8,
    START_GROUP = 0x200003f9,
    START_SESSION_STATE = 0x280003fa,
    START_NO_AUTO_CONNECT = 0x000003fb,
    START_LEGACY = 0x000003fc,
    START_AUTO_RECONNECT = 0x000003fd,
    START_SKIN = 0x300003fe,
};

// Local handler ids of the program's own object servers (paths [0, id]).
enum : uint32_t {
    LOCAL_ADDRESS_BOOK = 1,
    LOCAL_GROUP_LIST = 2,
    LOCAL_DISCOVERY = 3,
    LOCAL_UPGRADE = 4,
    LOCAL_SESSION_LIST = 5,
};
