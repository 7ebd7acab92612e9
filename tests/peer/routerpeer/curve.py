"""The group of the login key exchange: the curve v^2 = u^3 + A u^2 + u over
GF(2^255 - 19), A = 486662, in affine Montgomery coordinates (u, v) with plain
Python integers. Its points are the same group as the short Weierstrass form
(x = u + A/3, y = v), so the point addition and the y parity agree with any
implementation that works in that form.

Points are tuples (u, v); None is the point at infinity.
On the wire a point is 33 bytes: u as 32 bytes big-endian, then the parity of v.
"""

P = 2 ** 255 - 19
A = 486662
ORDER = 2 ** 252 + 27742317777372353535851937790883648493
BASE_U = 9


def _inv(x):
    return pow(x % P, P - 2, P)


def lift_x(u, parity):
    """The point with coordinate u (taken modulo p) whose v has the given
    parity, or None when there is none (u^3 + A u^2 + u zero or not a square).
    The root is found by Atkin's method for p = 5 mod 8 and replaced by its
    negative when its parity differs from the one asked for; a parity other
    than 0 and 1 always differs."""
    x = u % P
    g = (x * x % P * x + A * x % P * x + x) % P
    if g == 0:
        return None
    c = 2 * g % P
    w = pow(c, (P - 5) // 8, P)
    i = c * w * w % P
    y = (i - 1) * w % P * g % P
    if y * y % P != g:
        return None
    if y % 2 != parity:
        y = (P - y) % P
    return (x, y)


BASE = lift_x(BASE_U, 0)


def neg(pt):
    if pt is None:
        return None
    return (pt[0], (P - pt[1]) % P)


def add(p1, p2):
    if p1 is None:
        return p2
    if p2 is None:
        return p1
    u1, v1 = p1
    u2, v2 = p2
    if u1 == u2:
        if (v1 + v2) % P == 0:
            return None
        lam = (3 * u1 * u1 + 2 * A * u1 + 1) * _inv(2 * v1) % P
    else:
        lam = (v2 - v1) * _inv(u2 - u1) % P
    u3 = (lam * lam - A - u1 - u2) % P
    v3 = (lam * (u1 - u3) - v1) % P
    return (u3, v3)


def mul(k, pt):
    """k * pt for any k >= 0, used as given (no reduction, no clamping)."""
    result = None
    addend = pt
    while k:
        if k & 1:
            result = add(result, addend)
        addend = add(addend, addend)
        k >>= 1
    return result


def is_valid(pt):
    """Not infinity and not of small order (8 * pt is not infinity)."""
    return pt is not None and mul(8, pt) is not None


def encode(pt):
    """33 bytes: u big-endian padded to 32 bytes, then v's parity."""
    if pt is None:
        raise ValueError("the point at infinity has no encoding here")
    return pt[0].to_bytes(32, "big") + bytes([pt[1] & 1])


def decode(data):
    """33 bytes -> point, or None when the bytes are not a point."""
    data = bytes(data)
    if len(data) != 33:
        return None
    return lift_x(int.from_bytes(data[:32], "big"), data[32])


def u_bytes(pt):
    """u big-endian without leading zero bytes (the empty string for u = 0)."""
    u = pt[0]
    return u.to_bytes((u.bit_length() + 7) // 8, "big")


def hash_to_curve(data):
    """First even-v point whose u is SHA-256 of the counter's minimal big-endian
    bytes, the counter starting at SHA-256(data)."""
    from .primitives import sha256
    c = int.from_bytes(sha256(data), "big")
    while True:
        cb = c.to_bytes((c.bit_length() + 7) // 8, "big")
        u = int.from_bytes(sha256(cb), "big")
        pt = lift_x(u, 0)
        if is_valid(pt):
            return pt
        c += 1


def x25519(scalar32_le, u32_le):
    """RFC 7748 X25519 computed with this group (for points on the curve only;
    used to check the arithmetic against the RFC's vectors)."""
    k = bytearray(scalar32_le)
    k[0] &= 248
    k[31] &= 127
    k[31] |= 64
    u = int.from_bytes(u32_le, "little") & ((1 << 255) - 1)
    pt = lift_x(u, 0)
    if pt is None:
        raise ValueError("u is not on the curve")
    r = mul(int.from_bytes(k, "little"), pt)
    return (0 if r is None else r[0]).to_bytes(32, "little")
