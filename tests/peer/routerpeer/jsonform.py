"""Messages as JSON, for the control channel.

A message is a JSON object whose member names give the field and whose values
give the value. A member name is one of
  "TYPE:ID"   TYPE one of bool u32 u64 addr6 string message raw, or those with
              "[]"; ID a number ("0x15", "21") or a known field name ("SYS_CMD")
  "NAME"      a known field with a fixed type ("SYS_TO", "SYS_CMD", "STD_ID")
  "0xKKKKKKKK" a full key, the tag in its top byte
Values: bool true/false; u32 and u64 numbers (or command and error names);
string a text (sent as UTF-8) or {"hex": "..."}; raw a hex text; addr6 an IPv6
or IPv4 text (IPv4 goes in mapped form) or {"hex": ...}; message a nested
object (or {"hex": flat M2 bytes}); arrays a list of such values.

The peer writes decoded messages the same way, naming the fields it knows, so a
dump can be fed back as a message.
"""
import ipaddress

from . import ids, m2
from .ids import BOOL, U32, U64, ADDR6, STRING, MESSAGE, RAW, ARRAY


def parse_field_name(name):
    """Member name -> full key."""
    if ":" in name:
        tname, ident = name.split(":", 1)
        if tname not in ids.TYPE_BY_NAME:
            raise ValueError("unknown type %r" % tname)
        tag = ids.TYPE_BY_NAME[tname]
        ident = ids.FIELDS[ident][0] if ident in ids.FIELDS else int(ident, 0)
        return ids.make_key(tag, ident)
    if name in ids.FIELDS:
        ident, tag = ids.FIELDS[name]
        if tag is None:
            raise ValueError("field %s has no fixed type: write TYPE:%s" % (name, name))
        return ids.make_key(tag, ident)
    return int(name, 0) & ~ids.SHORT_BIT


def field_counts(obj):
    """{member name: count} -> {full key: count} (array counts a reply claims)."""
    return {parse_field_name(k): int(v) for k, v in (obj or {}).items()}


def _bytes_value(v, text_ok):
    if isinstance(v, dict) and "hex" in v:
        return bytes.fromhex(v["hex"])
    if isinstance(v, str):
        return v.encode("utf-8") if text_ok else bytes.fromhex(v)
    raise ValueError("expected bytes, got %r" % (v,))


def _addr6(v):
    if isinstance(v, dict) and "hex" in v:
        b = bytes.fromhex(v["hex"])
    else:
        a = ipaddress.ip_address(v)
        if a.version == 4:
            a = ipaddress.IPv6Address("::ffff:" + str(a))
        b = a.packed
    if len(b) != 16:
        raise ValueError("addr6 needs 16 bytes")
    return b


def _value(base, v):
    if base == BOOL:
        if not isinstance(v, bool):
            raise ValueError("bool value expected, got %r" % (v,))
        return v
    if base in (U32, U64):
        n = ids.number(v)
        if n < 0 or n >= (1 << (32 if base == U32 else 64)):
            raise ValueError("%r out of range" % (v,))
        return n
    if base == ADDR6:
        return _addr6(v)
    if base == STRING:
        return _bytes_value(v, True)
    if base == RAW:
        return _bytes_value(v, False)
    if base == MESSAGE:
        if isinstance(v, dict) and set(v) == {"hex"}:
            return bytes.fromhex(v["hex"])
        return m2.flatten(to_message(v))
    raise ValueError("bad type")


def to_message(obj):
    """JSON object -> Message."""
    if isinstance(obj, m2.Message):
        return obj
    msg = m2.Message()
    for name, v in (obj or {}).items():
        key = parse_field_name(name)
        tag = ids.tag_of(key)
        base = tag & 0x7F
        if tag & ARRAY:
            if not isinstance(v, list):
                raise ValueError("%s needs a list" % name)
            msg[key] = [_value(base, e) for e in v]
        else:
            msg[key] = _value(base, v)
    return msg


def field_name(key):
    tag = ids.tag_of(key)
    ident = key & ids.ID_MASK
    tname = ids.TYPE_NAMES.get(tag, "0x%02x" % tag)
    name = ids.FIELD_NAME_BY_ID.get(ident)
    return "%s:%s" % (tname, name if name else "0x%x" % ident)


def _text(b):
    try:
        s = b.decode("utf-8")
    except UnicodeDecodeError:
        return {"hex": b.hex()}
    return s


def _out(base, v):
    if base in (BOOL, U32, U64):
        return v
    if base == ADDR6:
        a = ipaddress.IPv6Address(bytes(v))
        return str(a.ipv4_mapped) if a.ipv4_mapped else str(a)
    if base == STRING:
        return _text(bytes(v))
    if base == RAW:
        return bytes(v).hex()
    if base == MESSAGE:
        inner, err = m2.parse(v)
        if err:
            return {"hex": bytes(v).hex()}
        return from_message(inner)
    return repr(v)


def from_message(msg):
    """Message -> JSON object (member names as described above)."""
    out = {}
    for key, v in msg.items():
        tag = ids.tag_of(key)
        base = tag & 0x7F
        name = field_name(key)
        out[name] = [_out(base, e) for e in v] if tag & ARRAY else _out(base, v)
    return out
