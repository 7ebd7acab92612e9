#pragma once
// Full keys (type tag included) of the routing and status fields that the link
// itself reads and writes, and the command and error values it uses, taken from
// the protocol's vocabulary.
#include <stdint.h>
#include "api/message/ids.h"

namespace linkid {
constexpr uint32_t key(uint32_t id, uint32_t tag)
{
    return (id & 0x07FFFFFFu) | tag;
}

const uint32_t kTo = key(SYS_TO, TAG_U32_ARRAY);         // destination path
const uint32_t kFrom = key(SYS_FROM, TAG_U32_ARRAY);     // return path
const uint32_t kType = key(SYS_TYPE, TAG_U32);           // request or reply
const uint32_t kStatus = key(SYS_STATUS, TAG_U32);       // ok or error
const uint32_t kReplyExp = key(SYS_REPLYEXP, TAG_BOOL);  // the sender wants a reply
const uint32_t kReqId = key(SYS_REQID, TAG_U32);
const uint32_t kCmd = key(SYS_CMD, TAG_U32);
const uint32_t kErrno = key(SYS_ERRNO, TAG_U32);
const uint32_t kErrStr = key(SYS_ERRSTR, TAG_STRING);
// The client tag has no name of its own among the system fields.
const uint32_t kClientTag = key(0xFF001C, TAG_STRING_ARRAY);

const uint32_t kCmdNoop = CMD_NOOP;
const uint32_t kCmdNotify = CMD_NOTIFY;
const uint32_t kCmdSubscribe = CMD_SUBSCRIBE;
const uint32_t kCmdUnsubscribe = CMD_UNSUBSCRIBE;
const uint32_t kCmdDisconnected = CMD_DISCONNECTED;

const uint32_t kErrorFailed = ERROR_FAILED;
const uint32_t kErrorTooBig = ERROR_TOOBIG;
const uint32_t kErrorTimeout = ERROR_TIMEOUT;

const uint32_t kTypeReply = TYPE_REPLY;
const uint32_t kStatusError = STATUS_ERROR;
const uint32_t kNoId = 0xFFFFFFFF;
static_assert(kTo == 0x88FF0001 && kReplyExp == 0x00FF0005 && kClientTag == 0xA0FF001C, "routing keys");
}
