#pragma once
// The protocol's vocabulary: field ids (without their type tag), commands,
// error codes and the values of SYS_TYPE and SYS_STATUS. A field's full key adds
// the tag of its type (see nv::keyOf and the typed ids of message.h).
#include <stdint.h>

// Type tags, standing in the top byte of a full key.
enum : uint32_t {
    TAG_BOOL = 0x00000000u,
    TAG_U32 = 0x08000000u,
    TAG_U64 = 0x10000000u,
    TAG_ADDR6 = 0x18000000u,
    TAG_STRING = 0x20000000u,
    TAG_MESSAGE = 0x28000000u,
    TAG_RAW = 0x30000000u,
    TAG_ARRAY = 0x80000000u,
    TAG_BOOL_ARRAY = 0x80000000u,
    TAG_U32_ARRAY = 0x88000000u,
    TAG_U64_ARRAY = 0x90000000u,
    TAG_ADDR6_ARRAY = 0x98000000u,
    TAG_STRING_ARRAY = 0xA0000000u,
    TAG_MESSAGE_ARRAY = 0xA8000000u,
    TAG_RAW_ARRAY = 0xB0000000u,
};

// System fields (namespace 0xFF).
enum : uint32_t {
    SYS_TO = 0xFF0001,
    SYS_FROM = 0xFF0002,
    SYS_TYPE = 0xFF0003,
    SYS_STATUS = 0xFF0004,
    SYS_REPLYEXP = 0xFF0005,
    SYS_REQID = 0xFF0006,
    SYS_CMD = 0xFF0007,
    SYS_ERRNO = 0xFF0008,
    SYS_ERRSTR = 0xFF0009,
    SYS_USER = 0xFF000A,
    SYS_POLICY = 0xFF000B,
    SYS_CTRL = 0xFF000D,
    SYS_CTRL_ARG = 0xFF000F,
    SYS_USER_ID = 0xFF0010,
    SYS_NOTIFYCMD = 0xFF0011,
    SYS_ORIGINATOR = 0xFF0012,
    SYS_RADDR6 = 0xFF0013,
};

// Standard object fields (namespace 0xFE).
enum : uint32_t {
    STD_ID = 0xFE0001,
    STD_OBJS = 0xFE0002,
    STD_GETALLID = 0xFE0003,
    STD_GETALLNO = 0xFE0004,
    STD_NEXTID = 0xFE0005,
    STD_UNDOID = 0xFE0006,
    STD_DYNAMIC = 0xFE0007,
    STD_INACTIVE = 0xFE0008,
    STD_DESCR = 0xFE0009,
    STD_DISABLED = 0xFE000A,
    STD_FINISHED = 0xFE000B,
    STD_FILTER = 0xFE000C,
    STD_PRESET = 0xFE000D,
    STD_PAGENO = 0xFE000E,
    STD_PAGE = 0xFE000F,
    STD_NAME = 0xFE0010,
    STD_INTERVAL = 0xFE0011,
    STD_VERSION = 0xFE0012,
    STD_DEAD = 0xFE0013,
    STD_COUNT = 0xFE0014,
    STD_GETALL_COOKIE = 0xFE0015,
    STD_QUERY = 0xFE0016,
    STD_QUERY_OP = 0xFE0017,
    STD_MAXOBJS = 0xFE0018,
    STD_OBJ_COUNT = 0xFE0019,
    STD_CLASS = 0xFE001A,
    STD_SNMP_QUERY = 0xFE001B,
};

// Values of STD_QUERY_OP in a query message: how the router compares the packed
// value with each object's.
enum : uint32_t {
    QUERY_OP_IS = 0,
    QUERY_OP_IN = 6,        // the object's network lies inside the query's
    QUERY_OP_CONTAINS = 7,  // the object's network holds the query's
};

// Sub-fields of a composite address (a nested message, or merged into the object's).
enum : uint32_t {
    ADDR_IPV4 = 0xFEFF20,    // u32: the four address bytes as stored in memory
    ADDR_IPV6 = 0xFEFF21,    // addr6
    ADDR_IFACE = 0xFEFF22,   // u32
    ADDR_TABLE = 0xFEFF23,   // u32, sign-extended from 16 bits
    ADDR_PREFIX = 0xFEFF25,  // u32, sign-extended from 16 bits
    ADDR_HOST = 0xFEFF26,    // string
    ADDR_RD = 0xFEFF27,      // string: route distinguisher
    ADDR_MAC = 0xFEFF2F,     // raw, 6 bytes
};

// Commands: values of SYS_CMD.
enum : uint32_t {
    CMD_NOOP = 0xFE0000,
    CMD_GETPOLICIES = 0xFE0001,
    CMD_GETOBJ = 0xFE0002,
    CMD_SETOBJ = 0xFE0003,
    CMD_GETALL = 0xFE0004,
    CMD_ADDOBJ = 0xFE0005,
    CMD_REMOVEOBJ = 0xFE0006,
    CMD_MOVEOBJ = 0xFE0007,
    CMD_SETFORM = 0xFE0008,
    CMD_NOTIFY = 0xFE000B,
    CMD_GET = 0xFE000D,
    CMD_SET = 0xFE000E,
    CMD_START = 0xFE000F,
    CMD_POLL = 0xFE0010,
    CMD_CANCEL = 0xFE0011,
    CMD_SUBSCRIBE = 0xFE0012,
    CMD_UNSUBSCRIBE = 0xFE0013,
    CMD_DISCONNECTED = 0xFE0014,
    CMD_GETCOUNT = 0xFE0015,
    CMD_RESET = 0xFE0016,
};

// The Windows headers define ERROR_BUSY and ERROR_TIMEOUT as Win32 error numbers.
// Wherever the protocol's vocabulary is in scope the names mean the protocol's
// codes, so the macros go. Include the Windows headers before this one: after it,
// they would bring the macros back.
#ifdef ERROR_BUSY
#undef ERROR_BUSY
#endif
#ifdef ERROR_TIMEOUT
#undef ERROR_TIMEOUT
#endif

// Error codes: values of SYS_ERRNO.
enum : uint32_t {
    ERROR_OK = 0,
    ERROR_UNKNOWN = 0xFE0001,
    ERROR_BRKPATH = 0xFE0002,
    ERROR_NOTIMP = 0xFE0003,
    ERROR_UNKNOWNID = 0xFE0004,
    ERROR_MISSING = 0xFE0005,
    ERROR_FAILED = 0xFE0006,
    ERROR_EXISTS = 0xFE0007,
    ERROR_RECOVERABLE = 0xFE0008,  // a setup page refused: the wizard stays on it
    ERROR_NOTALLOWED = 0xFE0009,
    ERROR_TOOBIG = 0xFE000A,
    ERROR_UNKNOWNNEXTID = 0xFE000B,
    ERROR_BUSY = 0xFE000C,
    ERROR_TIMEOUT = 0xFE000D,
    ERROR_TOOMUCH = 0xFE000E,
};

// Values of SYS_TYPE and SYS_STATUS.
enum : uint32_t {
    TYPE_REQUEST = 1,
    TYPE_REPLY = 2,
    STATUS_OK = 1,
    STATUS_ERROR = 2,
};
