#pragma once
// Full keys (type tag included) of the routing and status fields that the link
// itself reads and writes, and the command and error values it uses.
#include <stdint.h>

namespace linkid {
const uint32_t kTo = 0x88FF0001;        // u32[] destination path
const uint32_t kFrom = 0x88FF0002;      // u32[] return path
const uint32_t kType = 0x08FF0003;      // 1 request, 2 reply
const uint32_t kStatus = 0x08FF0004;    // 1 ok, 2 error
const uint32_t kReplyExp = 0x00FF0005;  // bool: the sender wants a reply
const uint32_t kReqId = 0x08FF0006;
const uint32_t kCmd = 0x08FF0007;
const uint32_t kErrno = 0x08FF0008;
const uint32_t kErrStr = 0x20FF0009;
const uint32_t kClientTag = 0xA0FF001C; // string[]

const uint32_t kCmdNoop = 0xFE0000;
const uint32_t kCmdNotify = 0xFE000B;
const uint32_t kCmdSubscribe = 0xFE0012;
const uint32_t kCmdUnsubscribe = 0xFE0013;
const uint32_t kCmdDisconnected = 0xFE0014;

const uint32_t kErrorFailed = 0xFE0006;
const uint32_t kErrorTooBig = 0xFE000A;
const uint32_t kErrorTimeout = 0xFE000D;

const uint32_t kTypeReply = 2;
const uint32_t kStatusError = 2;
const uint32_t kNoId = 0xFFFFFFFF;
}
