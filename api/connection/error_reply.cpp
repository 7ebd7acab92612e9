#include "api/connection/error_reply.h"

#include "api/connection/link_ids.h"

using namespace linkid;

bool errorReplyTo(nv::message& m, uint32_t code, const char* text, nv::message& r)
{
    if (!m.getBool(kReplyExp, false) || m.getU32(kType, 1) == kTypeReply || !m.hasArray(kFrom))
        return false;
    r.setU32(kStatus, kStatusError);
    r.setU32(kErrno, code);
    r.setString(kErrStr, string(text));
    r.setU32(kType, kTypeReply);
    r.setU32(kReqId, m.getU32(kReqId, 0));
    r.setU32Array(kTo, m.getU32Array(kFrom));
    return true;
}
