"""The message value and its two byte forms: M2 (read and written) and the
legacy record form (written too, so that the client's reader of it can be tested).

A message is kept as a dict from full key (type tag included, bit 24 clear) to
value: bool, int (u32, u64), bytes (addr6: 16 bytes, string, raw, and message,
which stays in its flat form), or a list of those for arrays.
"""
import struct

from . import ids
from .ids import BOOL, U32, U64, ADDR6, STRING, MESSAGE, RAW, ARRAY, SHORT_BIT

HEADER = 0x324D


class FormError(ValueError):
    pass


class Message(dict):
    """Fields by full key. Insertion order is kept, which gives the writer a
    stable order inside each group."""

    def set(self, tag, ident, value):
        self[ids.make_key(tag, ident)] = value
        return self

    def get_field(self, tag, ident, default=None):
        return self.get(ids.make_key(tag, ident), default)

    # The routing fields are read everywhere; short names keep that readable.
    def u32(self, key, default=None):
        return self.get(key, default)

    @property
    def to(self):
        return list(self.get(ids.K_TO, []))

    @property
    def frm(self):
        return list(self.get(ids.K_FROM, []))

    def copy(self):
        return Message((k, list(v) if isinstance(v, list) else v) for k, v in self.items())


def _check_key(key):
    tag = ids.tag_of(key)
    if tag & 0x7F > RAW:
        raise FormError("invalid type tag 0x%02x in key 0x%08x" % (tag, key))
    return tag


def _u16(n, what):
    if n > 0xFFFF:
        raise FormError("%s of %d does not fit the M2 form" % (what, n))
    return struct.pack("<H", n)


def _flat(value):
    if isinstance(value, Message):
        return flatten(value)
    return bytes(value)


def flatten(msg, short_forms=True, claims=None):
    """The M2 form. Group order as the client writes it: arrays (SYS_TO, then
    SYS_FROM first), bools, u32s, then the other single values.
    short_forms=False writes every u32, string, message and raw in the long
    form, which readers must accept as well. claims {key: count} writes that
    count for an array in place of its true one (a hostile router's lie); the
    elements written stay the array's own."""
    out = bytearray(struct.pack("<H", HEADER))
    keys = list(msg.keys())
    arrays = [k for k in keys if ids.tag_of(k) & ARRAY]
    arrays.sort(key=lambda k: 0 if k == ids.K_TO else 1 if k == ids.K_FROM else 2)
    bools = [k for k in keys if ids.tag_of(k) == BOOL]
    u32s = [k for k in keys if ids.tag_of(k) == U32]
    items = [k for k in keys if ids.tag_of(k) in (U64, ADDR6, STRING, MESSAGE, RAW)]
    for key in arrays:
        tag = _check_key(key)
        base = tag & 0x7F
        elems = msg[key]
        count = len(elems) if not claims or key not in claims else claims[key]
        out += struct.pack("<I", key & ~SHORT_BIT) + _u16(count, "array count")
        for e in elems:
            if base == BOOL:
                out.append(1 if e else 0)
            elif base == U32:
                out += struct.pack("<I", e)
            elif base == U64:
                out += struct.pack("<Q", e)
            elif base == ADDR6:
                if len(e) != 16:
                    raise FormError("addr6 element of %d bytes" % len(e))
                out += bytes(e)
            else:
                b = _flat(e)
                out += _u16(len(b), "element length") + b
    for key in bools:
        out += struct.pack("<I", (key | SHORT_BIT) if msg[key] else (key & ~SHORT_BIT))
    for key in u32s:
        v = msg[key]
        if short_forms and v <= 255:
            out += struct.pack("<IB", key | SHORT_BIT, v)
        else:
            out += struct.pack("<II", key & ~SHORT_BIT, v)
    for key in items:
        tag = _check_key(key)
        v = msg[key]
        if tag == U64:
            out += struct.pack("<IQ", key & ~SHORT_BIT, v)
        elif tag == ADDR6:
            if len(v) != 16:
                raise FormError("addr6 of %d bytes" % len(v))
            out += struct.pack("<I", key & ~SHORT_BIT) + bytes(v)
        else:
            b = _flat(v)
            if short_forms and len(b) <= 255:
                out += struct.pack("<IB", key | SHORT_BIT, len(b)) + b
            else:
                out += struct.pack("<I", key & ~SHORT_BIT) + _u16(len(b), "value length") + b
    return bytes(out)


def parse(data):
    """Reads either form. Returns (message, error): error is None on success,
    else a text; the fields read before the fault are kept, as the client does."""
    msg = Message()
    data = bytes(data)
    n = len(data)
    if n == 0:
        return msg, None
    if n < 2:
        return msg, "shorter than a header"
    head = struct.unpack_from("<H", data)[0]
    if head != HEADER:
        if head <= 255:
            return parse_legacy(data)
        return msg, "unknown header 0x%04x" % head
    p = 2
    while n - p >= 4:
        k = struct.unpack_from("<I", data, p)[0]
        p += 4
        key = k & ~SHORT_BIT
        short = bool(k & SHORT_BIT)
        tag = ids.tag_of(k)
        base = tag & 0x7F
        if tag == BOOL:
            msg[key] = short
        elif tag == U32:
            size = 1 if short else 4
            if n - p < size:
                return msg, "u32 record cut short at %d" % p
            msg[key] = data[p] if short else struct.unpack_from("<I", data, p)[0]
            p += size
        elif tag == U64:
            if n - p < 8:
                return msg, "u64 record cut short at %d" % p
            msg[key] = struct.unpack_from("<Q", data, p)[0]
            p += 8
        elif tag == ADDR6:
            if n - p < 16:
                return msg, "addr6 record cut short at %d" % p
            msg[key] = data[p:p + 16]
            p += 16
        elif tag in (STRING, MESSAGE, RAW):
            msg[key] = b""
            lsize = 1 if short else 2
            if n - p < lsize:
                return msg, "length cut short at %d" % p
            ln = data[p] if short else struct.unpack_from("<H", data, p)[0]
            p += lsize
            if n - p < ln:
                return msg, "value cut short at %d" % p
            msg[key] = data[p:p + ln]
            p += ln
        elif tag & ARRAY and base <= RAW:
            msg[key] = []
            if n - p < 2:
                return msg, "array count cut short at %d" % p
            cnt = struct.unpack_from("<H", data, p)[0]
            p += 2
            if base in (BOOL, U32, U64, ADDR6):
                size = {BOOL: 1, U32: 4, U64: 8, ADDR6: 16}[base]
                if n - p < cnt * size:
                    return msg, "array elements cut short at %d" % p
                elems = []
                for i in range(cnt):
                    q = p + i * size
                    if base == BOOL:
                        elems.append(data[q] != 0)
                    elif base == U32:
                        elems.append(struct.unpack_from("<I", data, q)[0])
                    elif base == U64:
                        elems.append(struct.unpack_from("<Q", data, q)[0])
                    else:
                        elems.append(data[q:q + 16])
                msg[key] = elems
                p += cnt * size
            else:
                elems = msg[key]
                for _ in range(cnt):
                    if n - p < 2:
                        return msg, "element length cut short at %d" % p
                    ln = struct.unpack_from("<H", data, p)[0]
                    p += 2
                    if n - p < ln:
                        return msg, "element cut short at %d" % p
                    elems.append(data[p:p + ln])
                    p += ln
        else:
            return msg, "invalid type tag 0x%02x at %d" % (tag, p - 4)
    if p != n:
        return msg, "%d stray bytes at the end" % (n - p)
    return msg, None


# Legacy form: kind codes and namespace codes.
_LEGACY_KIND = {BOOL: 1, U32: 2, STRING: 3, RAW: 4, MESSAGE: 5}
_LEGACY_TAG = {v: k for k, v in _LEGACY_KIND.items()}
_LEGACY_NS = {0xFE: 1, 0xFD: 2, 0xFF: 3, 0x00: 0}
_LEGACY_NS_BACK = {1: 0xFE, 2: 0xFD, 3: 0xFF}


def flatten_legacy(msg):
    """The legacy record form. Only bool, u32, string, raw and message fields
    (and their arrays) of the namespaces 0, 0xFD, 0xFE and 0xFF have one; an
    array of exactly one element has none either (a count of 1 means a single
    value). Anything else raises FormError."""
    records = []
    for key, v in msg.items():
        tag = ids.tag_of(key)
        base = tag & 0x7F
        if base not in _LEGACY_KIND:
            raise FormError("no legacy form for type %s" % ids.TYPE_NAMES.get(tag, hex(tag)))
        ns = (key >> 16) & 0xFF
        if ns not in _LEGACY_NS:
            raise FormError("no legacy form for namespace 0x%02x" % ns)
        ident = (_LEGACY_NS[ns] << 24) | (key & 0xFFFF)
        if tag & ARRAY:
            if len(v) == 1:
                raise FormError("no legacy form for a one-element array")
            body = bytearray()
            for e in v:
                if base == BOOL:
                    body.append(1 if e else 0)
                elif base == U32:
                    body += struct.pack("<I", e)
                else:
                    b = _flat(e)
                    body += _u16(len(b), "element length") + b
            count = len(v)
        else:
            count = 1
            if base == BOOL:
                body = bytes([1 if v else 0])
            elif base == U32:
                body = struct.pack("<I", v)
            elif base == STRING:
                b = bytes(v) + b"\0"
                body = _u16(len(b), "string length") + b
            else:
                b = _flat(v)
                body = _u16(len(b), "value length") + b
        records.append(struct.pack("<BIHH", _LEGACY_KIND[base], ident, count, 0) + bytes(body))
    if len(records) > 255:
        # A count above 255 would be taken for another header.
        raise FormError("legacy form holds at most 255 records")
    return struct.pack("<H", len(records)) + b"".join(records)


def parse_legacy(data):
    msg = Message()
    n = len(data)
    if n < 2:
        return msg, "no record count"
    count = struct.unpack_from("<H", data)[0]
    p = 2
    for _ in range(count):
        if n - p < 9:
            return msg, "record head cut short at %d" % p
        kind, ident, cnt, _res = struct.unpack_from("<BIHH", data, p)
        p += 9
        if kind not in _LEGACY_TAG:
            return msg, "unknown record kind %d" % kind
        ns = _LEGACY_NS_BACK.get((ident >> 24) & 0xF, 0)
        base = _LEGACY_TAG[kind]
        ident24 = (ns << 16) | (ident & 0xFFFF)
        if cnt == 1:
            key = ids.make_key(base, ident24)
            if base == BOOL:
                if n - p < 1:
                    return msg, "bool cut short"
                msg[key] = data[p] != 0
                p += 1
            elif base == U32:
                if n - p < 4:
                    return msg, "u32 cut short"
                msg[key] = struct.unpack_from("<I", data, p)[0]
                p += 4
            else:
                if n - p < 2:
                    return msg, "length cut short"
                ln = struct.unpack_from("<H", data, p)[0]
                p += 2
                if n - p < ln:
                    return msg, "value cut short"
                b = data[p:p + ln]
                p += ln
                if base == STRING:
                    b = b[:-1] if ln else b""
                msg[key] = b
        else:
            key = ids.make_key(base | ARRAY, ident24)
            elems = msg.setdefault(key, [])
            for _ in range(cnt):
                if base == BOOL:
                    if n - p < 1:
                        return msg, "bool element cut short"
                    elems.append(data[p] != 0)
                    p += 1
                elif base == U32:
                    if n - p < 4:
                        return msg, "u32 element cut short"
                    elems.append(struct.unpack_from("<I", data, p)[0])
                    p += 4
                else:
                    if n - p < 2:
                        return msg, "element length cut short"
                    ln = struct.unpack_from("<H", data, p)[0]
                    p += 2
                    if n - p < ln:
                        return msg, "element cut short"
                    elems.append(data[p:p + ln])
                    p += ln
    return msg, None
