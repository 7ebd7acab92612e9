"""The router side of the legacy session on channel 5: Diffie-Hellman over the
fixed 1984-bit group, then one frame per message under the feedback stream
cipher, each closed by ten check bytes."""
import hashlib
import os
import struct

from . import ids, jsonform, m2
from .framing import CONTINUATION

LEGACY_CHANNEL = 5
GROUP_BYTES = 248
FRAME_HEAD = 12  # u16 length + 10 check bytes
DROP = 3072
G = 5
M = int(
    "B7BA220582B41518F8526BFE0F624DE926106DFB4F719DD93BC4309D49045A"
    "4175DB1C58C4D7843D16E766226894B31793B13E789FFD2CF3331267476031"
    "B30D2F995237F0B59A33A4F972FB1A618556EF8F332E7A3C366B24FDB39B42"
    "B0670B1F90A3D2E8C22E78DDA51A16B46A8E693BB9AED29E8509361BD438E7"
    "6B1C235FCDD11E70A2B8C0EA15A9DFEA03278F39C12520A0BC36F216945461"
    "54C82E065B2EFFD7DDEBD5C1E588F9916F87D80E91303C9435A20E91DD1C93"
    "60DEF6A2B0D54FDA44049C0E8CC8A8049CBB1432C6E322D603F41DAA60028C"
    "40D78A8653F659C4FFC3F5D8A4E01A5C08E4B04B52388E9EF4A5E24569D15F", 16)


class Stream:
    """State S, i, j and the feedback byte f (the last plaintext byte)."""

    def __init__(self, key, drop=DROP):
        s = list(range(256))
        j = 0
        for x in range(256):
            j = (j + s[x] + key[x % len(key)]) & 0xFF
            s[x], s[j] = s[j], s[x]
        i = 0
        for _ in range(drop):  # j runs on from the schedule
            i = (i + 1) & 0xFF
            j = (j + s[i]) & 0xFF
            s[i], s[j] = s[j], s[i]
        self.s, self.i, self.j, self.f = s, i, j, 0

    def step(self, c):
        s = self.s
        self.i = (self.i + 1) & 0xFF
        self.j = (self.j + s[self.i] + c) & 0xFF
        s[self.i], s[self.j] = s[self.j], s[self.i]
        return s[(s[self.i] + s[self.j]) & 0xFF]

    def encrypt(self, data):
        out = bytearray(len(data))
        for n, p in enumerate(data):
            out[n] = p ^ self.step(self.f)
            self.f = p
        return bytes(out)

    def decrypt(self, data):
        out = bytearray(len(data))
        for n, c in enumerate(data):
            out[n] = c ^ self.step(self.f)
            self.f = out[n]
        return bytes(out)

    def check(self):
        s = self.s
        self.j = (self.j + self.f) & 0xFF
        for x in range(256):
            self.j = (self.j + s[x]) & 0xFF
            s[x], s[self.j] = s[self.j], s[x]
        return bytes(self.step(0) for _ in range(10))

    def state(self):
        return bytes(self.s) + bytes([self.i, self.j, self.f])


def shared_streams(shared, router=True):
    """(send, receive) streams from the shared value: the client sends with the
    first half, receives with the second."""
    b = shared.to_bytes(GROUP_BYTES, "big")
    client_send, client_recv = Stream(b[:GROUP_BYTES // 2]), Stream(b[GROUP_BYTES // 2:])
    return (client_recv, client_send) if router else (client_send, client_recv)


def seal(stream, plain):
    body = stream.encrypt(plain)
    return struct.pack(">H", len(plain)) + stream.check() + body


class LegacySession:
    """States: exchange (waiting for the client's value), established, failed.
    Messages go to the same handlers as on the secure session."""

    def __init__(self, conn):
        self.conn = conn
        self.peer = conn.peer
        self.state = "exchange"
        self.user = None
        self.send_stream = None
        self.recv_stream = None
        self.buf = b""

    @property
    def log(self):
        return self.peer.events

    def _violation(self, text, **kw):
        self.log.add(self.conn.id, "violation", text=text, **kw)

    def _fail(self, text, **kw):
        self._violation(text, **kw)
        self.state = "failed"
        self.conn.close(text)

    def on_idle(self):
        pass

    def on_chunk(self, chbyte, payload):
        if self.state == "exchange":
            self._exchange(payload)
        elif self.state == "established":
            self._frame_chunk(chbyte, payload)
        else:
            self._violation("data in state " + self.state, length=len(payload))

    def _exchange(self, data):
        faults = self.peer.faults
        if len(data) != GROUP_BYTES:
            self._fail("client value of %d bytes" % len(data))
            return
        a = int.from_bytes(data, "big")
        if not 1 < a < M - 1:
            self._fail("client value outside the group", hex=data.hex())
            return
        r = int.from_bytes(os.urandom(GROUP_BYTES), "big")
        b = pow(G, r, M)
        shared = pow(a, r, M)
        self.send_stream, self.recv_stream = shared_streams(shared)
        answer = b.to_bytes(GROUP_BYTES, "big")
        bogus = faults.take("legacy_answer")
        if bogus is not None:
            kind = bogus.get("kind", "short")
            if kind == "short":
                answer = answer[:-1]
            elif kind == "long":
                answer = answer + b"\0"
            else:  # "one", "zero", "minus_one", "modulus": values outside the group
                v = {"one": 1, "zero": 0, "minus_one": M - 1, "modulus": M}[kind]
                answer = v.to_bytes(GROUP_BYTES, "big")
            self.log.add(self.conn.id, "fault", name="legacy_answer", kind=kind)
        self.state = "established"
        self.log.add(self.conn.id, "legacy_exchange", client=data.hex(), router=answer.hex(),
                     exponent_bits=r.bit_length())
        self.conn.send_chunks(LEGACY_CHANNEL, answer)

    def _frame_chunk(self, chbyte, payload):
        if not self.buf and chbyte == CONTINUATION:
            self._violation("frame begins in a continuation chunk")
        self.buf += payload
        while len(self.buf) >= FRAME_HEAD:
            n = struct.unpack_from(">H", self.buf)[0]
            if len(self.buf) < n + FRAME_HEAD:
                return
            check, body = self.buf[2:FRAME_HEAD], self.buf[FRAME_HEAD:FRAME_HEAD + n]
            self.buf = self.buf[FRAME_HEAD + n:]
            if self.buf:
                self._violation("frame shares its last chunk with the next one")
            plain = self.recv_stream.decrypt(body)
            if self.recv_stream.check() != check:
                self._fail("decryption failed", body_length=n)
                return
            self._message(plain, n, [])

    def send_message(self, msg, form=None, claims=None):
        """Encrypts and sends one message as a frame; faults apply here. claims: as
        the secure session's."""
        faults = self.peer.faults
        if self.state != "established" or self.send_stream is None:
            return False
        if faults.peek("silence") is not None:
            self.log.add(self.conn.id, "withheld", fields=jsonform.from_message(msg))
            return False
        try:
            plain = (m2.flatten_legacy(msg) if form == "legacy"
                     else m2.flatten(msg, claims=jsonform.field_counts(claims)))
        except m2.FormError as e:
            self.log.add(self.conn.id, "unsendable", error=str(e),
                         fields=jsonform.from_message(msg))
            return False
        frame = bytearray(seal(self.send_stream, plain))
        flip = faults.take("flip_body")
        if flip is not None and len(frame) > FRAME_HEAD:
            frame[FRAME_HEAD + int(flip.get("byte", 0)) % (len(frame) - FRAME_HEAD)] ^= 0x01
        self.log.add(self.conn.id, "sent", fields=jsonform.from_message(msg), form=form or "m2",
                     record_length=len(frame))
        return self.conn.send_chunks(LEGACY_CHANNEL, bytes(frame))


# The login over the legacy session: a challenge, then the user's CHAP-style
# response (RFC 1994, identifier 0): 0x00 and MD5 of 0x00, password, challenge.
CMD_LEGACY_CHALLENGE = 4
CMD_LEGACY_LOGIN = 1
K_USER = ids.make_key(ids.STRING, 1)
K_CHALLENGE = ids.make_key(ids.RAW, 9)
K_RESPONSE = ids.make_key(ids.RAW, 10)


def legacy_response(password, challenge):
    return b"\0" + hashlib.md5(b"\0" + password + challenge).digest()


def _challenge(request, conn):
    from .handlers import make_reply
    conn.legacy_challenge = os.urandom(16)
    r = make_reply(request)
    r[K_CHALLENGE] = conn.legacy_challenge
    conn.log.add(conn.id, "legacy_challenge", hex=conn.legacy_challenge.hex())
    return [(r, {})]


def _login(request, conn):
    from .handlers import make_error
    profile = conn.peer.profile
    challenge = getattr(conn, "legacy_challenge", None)
    conn.legacy_challenge = None  # one response per challenge
    user = request.get(K_USER, b"")
    ok = (challenge is not None and request.get(K_CHALLENGE) == challenge
          and user == profile.user
          and request.get(K_RESPONSE) == legacy_response(profile.password, challenge))
    conn.log.add(conn.id, "login", ok=ok, form="legacy", user=jsonform._text(user))
    if not ok:
        return [(make_error(request, "ERROR_NOTALLOWED"), {})]
    conn.secure.user = user
    return conn.peer.registry._sysinfo(request, conn)


def builtin_handlers():
    from .handlers import Handler, PATH_SYSINFO
    return [Handler(PATH_SYSINFO, CMD_LEGACY_CHALLENGE, fn=_challenge, builtin=True),
            Handler(PATH_SYSINFO, CMD_LEGACY_LOGIN, fn=_login, builtin=True)]


def _borrow():
    # The checks and the dispatch of a received message are the secure session's.
    from .session import SecureSession
    LegacySession._message = SecureSession._message


_borrow()
