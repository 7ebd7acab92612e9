"""Field ids, type tags, commands and error codes of the message protocol."""

# Type tags: the top five bits of a key.
BOOL, U32, U64, ADDR6, STRING, MESSAGE, RAW = 0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30
ARRAY = 0x80

TYPE_NAMES = {
    BOOL: "bool", U32: "u32", U64: "u64", ADDR6: "addr6",
    STRING: "string", MESSAGE: "message", RAW: "raw",
}
for _t, _n in list(TYPE_NAMES.items()):
    TYPE_NAMES[_t | ARRAY] = _n + "[]"
TYPE_BY_NAME = {v: k for k, v in TYPE_NAMES.items()}

ID_MASK = 0x07FFFFFF
SHORT_BIT = 0x01000000


def tag_of(key):
    return (key >> 24) & 0xF8


def make_key(tag, ident):
    return ((tag & 0xF8) << 24) | (ident & ID_MASK)


# System fields: name -> (id, type tag the client uses).
SYS_FIELDS = {
    "SYS_TO": (0xFF0001, U32 | ARRAY),
    "SYS_FROM": (0xFF0002, U32 | ARRAY),
    "SYS_TYPE": (0xFF0003, U32),
    "SYS_STATUS": (0xFF0004, U32),
    "SYS_REPLYEXP": (0xFF0005, BOOL),
    "SYS_REQID": (0xFF0006, U32),
    "SYS_CMD": (0xFF0007, U32),
    "SYS_ERRNO": (0xFF0008, U32),
    "SYS_ERRSTR": (0xFF0009, STRING),
    "SYS_USER": (0xFF000A, None),
    "SYS_POLICY": (0xFF000B, None),
    "SYS_CTRL": (0xFF000D, None),
    "SYS_CTRL_ARG": (0xFF000F, None),
    "SYS_USER_ID": (0xFF0010, None),
    "SYS_NOTIFYCMD": (0xFF0011, U32),
    "SYS_ORIGINATOR": (0xFF0012, U32),
    "SYS_RADDR6": (0xFF0013, None),
}

STD_FIELDS = {
    "STD_ID": (0xFE0001, U32), "STD_OBJS": (0xFE0002, MESSAGE | ARRAY),
    "STD_GETALLID": (0xFE0003, U32), "STD_GETALLNO": (0xFE0004, None),
    "STD_NEXTID": (0xFE0005, U32), "STD_UNDOID": (0xFE0006, None),
    "STD_DYNAMIC": (0xFE0007, None), "STD_INACTIVE": (0xFE0008, None),
    "STD_DESCR": (0xFE0009, STRING), "STD_DISABLED": (0xFE000A, None),
    "STD_FINISHED": (0xFE000B, None), "STD_FILTER": (0xFE000C, U32),
    "STD_PRESET": (0xFE000D, None), "STD_PAGENO": (0xFE000E, U32),
    "STD_PAGE": (0xFE000F, MESSAGE), "STD_NAME": (0xFE0010, STRING),
    "STD_INTERVAL": (0xFE0011, None), "STD_VERSION": (0xFE0012, None),
    "STD_DEAD": (0xFE0013, U32), "STD_COUNT": (0xFE0014, None),
    "STD_GETALL_COOKIE": (0xFE0015, MESSAGE), "STD_QUERY": (0xFE0016, MESSAGE | ARRAY),
    "STD_QUERY_OP": (0xFE0017, U32), "STD_MAXOBJS": (0xFE0018, U32),
    "STD_OBJ_COUNT": (0xFE0019, U32), "STD_CLASS": (0xFE001A, None),
    "STD_SNMP_QUERY": (0xFE001B, None),
}

FIELDS = dict(SYS_FIELDS)
FIELDS.update(STD_FIELDS)
FIELD_NAME_BY_ID = {v[0]: k for k, v in FIELDS.items()}

COMMANDS = {
    "CMD_NOOP": 0xFE0000, "CMD_GETPOLICIES": 0xFE0001, "CMD_GETOBJ": 0xFE0002,
    "CMD_SETOBJ": 0xFE0003, "CMD_GETALL": 0xFE0004, "CMD_ADDOBJ": 0xFE0005,
    "CMD_REMOVEOBJ": 0xFE0006, "CMD_MOVEOBJ": 0xFE0007, "CMD_SETFORM": 0xFE0008,
    "CMD_NOTIFY": 0xFE000B, "CMD_GET": 0xFE000D, "CMD_SET": 0xFE000E,
    "CMD_START": 0xFE000F, "CMD_POLL": 0xFE0010, "CMD_CANCEL": 0xFE0011,
    "CMD_SUBSCRIBE": 0xFE0012, "CMD_UNSUBSCRIBE": 0xFE0013,
    "CMD_DISCONNECTED": 0xFE0014, "CMD_GETCOUNT": 0xFE0015, "CMD_RESET": 0xFE0016,
}

ERRORS = {
    "ERROR_OK": 0, "ERROR_UNKNOWN": 0xFE0001, "ERROR_BRKPATH": 0xFE0002,
    "ERROR_NOTIMP": 0xFE0003, "ERROR_UNKNOWNID": 0xFE0004, "ERROR_MISSING": 0xFE0005,
    "ERROR_FAILED": 0xFE0006, "ERROR_EXISTS": 0xFE0007, "ERROR_NOTALLOWED": 0xFE0009,
    "ERROR_TOOBIG": 0xFE000A, "ERROR_UNKNOWNNEXTID": 0xFE000B, "ERROR_BUSY": 0xFE000C,
    "ERROR_TIMEOUT": 0xFE000D, "ERROR_TOOMUCH": 0xFE000E,
}

TYPE_REQUEST, TYPE_REPLY = 1, 2
STATUS_OK, STATUS_ERROR = 1, 2

# Full keys used all over the peer.
K_TO = make_key(U32 | ARRAY, 0xFF0001)
K_FROM = make_key(U32 | ARRAY, 0xFF0002)
K_TYPE = make_key(U32, 0xFF0003)
K_STATUS = make_key(U32, 0xFF0004)
K_REPLYEXP = make_key(BOOL, 0xFF0005)
K_REQID = make_key(U32, 0xFF0006)
K_CMD = make_key(U32, 0xFF0007)
K_ERRNO = make_key(U32, 0xFF0008)
K_ERRSTR = make_key(STRING, 0xFF0009)
# No name: the list of client tags the client appends to everything it sends.
K_CLIENT_TAG = make_key(STRING | ARRAY, 0xFF001C)

CLIENT_TAG = b"ruvelo-3.42"


def number(value):
    """An id, command or error given as a number, a numeric text or a known name."""
    if isinstance(value, bool):
        raise ValueError("not a number: %r" % (value,))
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        if value in COMMANDS:
            return COMMANDS[value]
        if value in ERRORS:
            return ERRORS[value]
        if value in FIELDS:
            return FIELDS[value][0]
        return int(value, 0)
    raise ValueError("not a number: %r" % (value,))
