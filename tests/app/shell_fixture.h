#pragma once
// What the shell's tests share: the text of a string for comparisons, and an error
// reply as the router sends one.
#include <stdint.h>

#include <string>

#include "api/connection/link_ids.h"
#include "api/message/message.h"
#include "foundation/string.h"

inline std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

// text null: no SYS_ERRSTR.
inline nv::message errorReply(uint32_t code, const char* text)
{
    nv::message m;
    m.setU32(linkid::key(SYS_STATUS, TAG_U32), STATUS_ERROR);
    m.setU32(linkid::key(SYS_ERRNO, TAG_U32), code);
    if (text)
        m.setString(linkid::key(SYS_ERRSTR, TAG_STRING), string(text));
    return m;
}
