"""The login key exchange, both sides.

RouterExchange is what the peer runs; ClientExchange is an independent client
side written from the same description, used by the peer's own tests and the
self-check script so that the peer can be proven before the real client exists.
"""
import os

from . import curve, mschap
from .primitives import sha1, sha256, hkdf

# Values the description leaves to the implementer; both sides must agree.
PEER_CHALLENGE_TEXT = b"ruvelo peer challenge v1.0"
AUTH_CHALLENGE_TEXT = b"ruvelo router challenge v1.0"
assert len(PEER_CHALLENGE_TEXT) == 26 and len(AUTH_CHALLENGE_TEXT) == 28

MSCHAP_CHALLENGE_SIZE = 33
SALTED_CHALLENGE_SIZE = 49
SALT_SIZE = 16


def login_user_name(name):
    """The part before the first '+' (the hashes use it; the hello carries the
    whole name)."""
    name = bytes(name)
    i = name.find(b"+")
    return name if i < 0 else name[:i]


def challenge_from_shared(key, point_bytes, peer):
    text = PEER_CHALLENGE_TEXT if peer else AUTH_CHALLENGE_TEXT
    return sha1(key, point_bytes, mschap.SHS_PAD1, text, mschap.SHS_PAD2)[:16]


def password_scalar(name, password, salt):
    return sha256(salt, sha256(name, b":", password))


def password_point(x32):
    return curve.encode(curve.mul(int.from_bytes(x32, "big"), curve.BASE))


def salted_verifier(name, password, salt):
    """What a router keeps instead of the password: the 33-byte point v."""
    return password_point(password_scalar(login_user_name(name), password, salt))


def key_blocks(shared_key, is_server):
    """(send block, receive block), 36 bytes each."""
    send = hkdf("sha1", b"", b"", mschap.asymmetric_start_key(shared_key, True, is_server), 36)
    recv = hkdf("sha1", b"", b"", mschap.asymmetric_start_key(shared_key, False, is_server), 36)
    return send, recv


def parse_hello(data):
    """user name, 0x00, 33-byte point -> (name, point bytes) or None."""
    data = bytes(data)
    if len(data) < 34 or data[-34] != 0:
        return None
    return data[:-34], data[-33:]


class LoginFailed(Exception):
    pass


class RouterExchange:
    """One login on the router side.

    form: "mschap" or "salted". account: a dict with "password" (bytes; mschap
    form) and "salt" and "verifier" (salted form); with "unknown" set (or None)
    the user is unknown and the login fails at the answer.
    """

    def __init__(self, form, hello, account, random32=None, proof_template=b"{S}"):
        parsed = parse_hello(hello)
        if parsed is None:
            raise LoginFailed("malformed first message")
        self.name, self.client_point_bytes = parsed
        self.form = form
        self.account = account
        self.client_point = curve.decode(self.client_point_bytes)
        if not curve.is_valid(self.client_point):
            raise LoginFailed("client point is not a valid point")
        self.b = int.from_bytes(random32 or os.urandom(32), "big")
        self.proof_template = proof_template
        self.shared_key = None
        self._challenge = None

    def challenge(self):
        if self.form == "mschap":
            self._challenge = curve.encode(curve.mul(self.b, curve.BASE))
        elif self.form == "salted":
            if self.account is None:
                # An unknown user gets a challenge all the same, from a made-up
                # verifier (the profile gives a stable one per name).
                self.salt = os.urandom(SALT_SIZE)
                self.verifier = password_point(os.urandom(32))
            else:
                self.salt = bytes(self.account["salt"])
                self.verifier = bytes(self.account["verifier"])
            h_pt = curve.hash_to_curve(self.verifier[:32])
            r_pt = curve.add(curve.mul(self.b, curve.BASE), h_pt)
            self._challenge = curve.encode(r_pt) + self.salt
        else:
            raise ValueError("unknown login form %r" % self.form)
        return self._challenge

    def check(self, answer):
        """-> (ok, proof bytes). On success shared_key is set."""
        answer = bytes(answer)
        if self.form == "mschap":
            s_pt = curve.mul(self.b, self.client_point)
            key = curve.u_bytes(s_pt)
            c1 = challenge_from_shared(key, self._challenge, True)
            c0 = challenge_from_shared(key, self.client_point_bytes, False)
            if self._unknown():
                return False, None
            ch, phh, nt = mschap.generate_nt_response(
                c0, c1, login_user_name(self.name), self.account["password"])
            if answer != nt:
                return False, None
            self.shared_key = key
            s_text = mschap.authenticator_response(phh, nt, ch)
            return True, bytes(self.proof_template).replace(b"{S}", s_text)
        h = sha256(self.client_point_bytes[:32], self._challenge[:32])
        v_pt = curve.decode(self.verifier)
        t = curve.add(self.client_point, curve.mul(int.from_bytes(h, "big"), v_pt))
        z_pt = curve.mul(self.b, t)
        if z_pt is None:
            return False, None
        z = curve.u_bytes(z_pt)
        m1 = sha256(h, z)
        if self._unknown() or answer != m1:
            return False, None
        self.shared_key = sha256(z)
        return True, sha256(h, m1, z)

    def _unknown(self):
        return self.account is None or bool(self.account.get("unknown"))

    def key_blocks(self):
        """(send, receive) of the router."""
        return key_blocks(self.shared_key, True)


class ClientExchange:
    """The client's side, step by step as described for the client."""

    def __init__(self, user, password, random32=None):
        self.user = bytes(user)
        self.password = bytes(password)
        self.s = int.from_bytes(random32 or os.urandom(32), "big")
        self.own_point = curve.encode(curve.mul(self.s, curve.BASE))
        self.salted = False
        self.expected_proof = b""
        self.shared_key = b""

    def hello(self):
        return self.user + b"\0" + self.own_point

    def answer(self, challenge):
        challenge = bytes(challenge)
        if len(challenge) == MSCHAP_CHALLENGE_SIZE:
            return self._answer_mschap(challenge)
        if len(challenge) == SALTED_CHALLENGE_SIZE:
            return self._answer_salted(challenge[:33], challenge[33:])
        return b""

    def _answer_mschap(self, challenge):
        b_pt = curve.decode(challenge)
        if not curve.is_valid(b_pt):
            return b""
        key = curve.u_bytes(curve.mul(self.s, b_pt))
        c1 = challenge_from_shared(key, challenge, True)
        c0 = challenge_from_shared(key, self.own_point, False)
        ch, phh, nt = mschap.generate_nt_response(c0, c1, login_user_name(self.user), self.password)
        self.shared_key = key
        self.expected_proof = mschap.authenticator_response(phh, nt, ch)
        return nt

    def _answer_salted(self, r, salt):
        h = sha256(self.own_point[:32], r[:32])
        x = password_scalar(login_user_name(self.user), self.password, salt)
        v = password_point(x)
        b_pt = curve.decode(r)
        if not curve.is_valid(b_pt):
            return b""
        h_pt = curve.hash_to_curve(v[:32])
        d_pt = curve.add(b_pt, curve.neg(h_pt))
        k = (self.s + int.from_bytes(h, "big") * int.from_bytes(x, "big")) % curve.ORDER
        z = curve.u_bytes(curve.mul(k, d_pt))
        self.shared_key = sha256(z)
        m1 = sha256(h, z)
        self.expected_proof = sha256(h, m1, z)
        self.salted = True
        return m1

    def verify(self, proof):
        proof = bytes(proof)
        if self.salted:
            return len(proof) == len(self.expected_proof) and proof == self.expected_proof
        return bool(self.expected_proof) and self.expected_proof in proof

    def key_blocks(self):
        """(send, receive) of the client."""
        return key_blocks(self.shared_key, False)
