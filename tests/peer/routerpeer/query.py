"""Router-side filter queries: which rows a get-all or a subscription returns when
the request carries STD_QUERY (an array of flat messages; a row must match every
one of them).

A query message holds STD_QUERY_OP (how to compare: 0 is, 6 in, 7 contains) and
the value to compare with, packed as the object's own field would be:
  - a composite address: the address sub-fields, either in a nested message at
    the field's id or as fields of the query itself; compared with the row's
    address by network (ipaddress), then table, interface, route distinguisher
    and host name where the query has them;
  - any other field: compared for equality with the row's field.
"""
import ipaddress
import struct

from . import ids, m2
from .ids import U32, ADDR6, STRING, MESSAGE, RAW, ARRAY

K_QUERY = ids.make_key(MESSAGE | ARRAY, 0xFE0016)
K_QUERY_OP = ids.make_key(U32, 0xFE0017)

OP_IS, OP_IN, OP_CONTAINS = 0, 6, 7

# The address sub-fields.
A_V4 = ids.make_key(U32, 0xFEFF20)
A_V6 = ids.make_key(ADDR6, 0xFEFF21)
A_IFACE = ids.make_key(U32, 0xFEFF22)
A_TABLE = ids.make_key(U32, 0xFEFF23)
A_PREFIX = ids.make_key(U32, 0xFEFF25)
A_HOST = ids.make_key(STRING, 0xFEFF26)
A_RD = ids.make_key(STRING, 0xFEFF27)
A_MAC = ids.make_key(RAW, 0xFEFF2F)
ADDRESS_KEYS = (A_V4, A_V6, A_IFACE, A_TABLE, A_PREFIX, A_HOST, A_RD, A_MAC)


def queries_of(request):
    """The query messages of a request (empty when it has none)."""
    out = []
    for flat in request.get(K_QUERY, []):
        q, _ = m2.parse(bytes(flat))
        out.append(q)
    return out


def _signed16(v):
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def _network(sub):
    """The address of a set of sub-fields as an ipaddress network, or None."""
    if A_V6 in sub:
        addr = ipaddress.IPv6Address(bytes(sub[A_V6]))
        if addr.ipv4_mapped is not None:
            addr = addr.ipv4_mapped
    elif A_V4 in sub:
        # The u32 holds the four address bytes in the order they are stored.
        addr = ipaddress.IPv4Address(struct.pack("<I", sub[A_V4] & 0xFFFFFFFF))
    else:
        return None
    length = addr.max_prefixlen
    if A_PREFIX in sub:
        p = _signed16(sub[A_PREFIX])
        if 0 <= p <= addr.max_prefixlen:
            length = p
    return ipaddress.ip_network((addr, length), strict=False)


def address_matches(op, query, row):
    """Whether the row's address sub-fields match the query's."""
    q, r = _network(query), _network(row)
    if q is not None:
        if r is None or q.version != r.version:
            return False
        if op == OP_IN and not r.subnet_of(q):
            return False
        if op == OP_CONTAINS and not r.supernet_of(q):
            return False
        if op not in (OP_IN, OP_CONTAINS) and r != q:
            return False
    if A_TABLE in query:
        want = _signed16(query[A_TABLE])
        have = _signed16(row[A_TABLE]) if A_TABLE in row else -1
        if want != have and not (want == 0 and have == -1):
            return False
    for k in (A_IFACE, A_RD, A_HOST, A_MAC):
        if k in query and row.get(k) != query[k]:
            return False
    return True


def matches(row, query):
    op = query.get(K_QUERY_OP, OP_IS)
    fields = m2.Message((k, v) for k, v in query.items() if k != K_QUERY_OP)
    if any(k in ADDRESS_KEYS for k in fields):
        if not address_matches(op, fields, row):
            return False
        fields = m2.Message((k, v) for k, v in fields.items() if k not in ADDRESS_KEYS)
    for k, v in fields.items():
        if ids.tag_of(k) == MESSAGE:
            sub, _ = m2.parse(bytes(v))
            if any(a in sub for a in ADDRESS_KEYS):
                if k not in row:
                    return False
                have, _ = m2.parse(bytes(row[k]))
                if not address_matches(op, sub, have):
                    return False
                continue
        if row.get(k) != v:
            return False
    return True


def matches_all(row, queries):
    return all(matches(row, q) for q in queries)
