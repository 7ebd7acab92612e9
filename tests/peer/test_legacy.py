"""The legacy session of the peer: its stream cipher beside RC4, the group, and
a client side written here that exchanges keys and frames with the peer."""
import os
import socket
import struct
import warnings

import pytest

from routerpeer import ids, jsonform, legacy, m2
from routerpeer.framing import Deframer, frame
from routerpeer.server import Peer

with warnings.catch_warnings():
    warnings.simplefilter("ignore")
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms


def _rc4(key, n):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        enc = Cipher(algorithms.ARC4(key), mode=None).encryptor()
    return enc.update(bytes(n))


def _schedule_j(key):
    s = list(range(256))
    j = 0
    for x in range(256):
        j = (j + s[x] + key[x % len(key)]) & 0xFF
        s[x], s[j] = s[j], s[x]
    return j


def test_stream_is_rc4_where_the_schedule_ends_with_j_zero():
    found = 0
    for seed in range(4000):
        key = os.urandom(16)
        if _schedule_j(key) != 0:
            continue
        found += 1
        st = legacy.Stream(key, drop=0)
        # With zero plaintext the feedback byte stays 0.
        assert st.encrypt(bytes(512)) == _rc4(key, 512)
        if found == 4:
            break
    assert found >= 2
    # Where j is not 0 the carried j makes them differ at once.
    key = bytes(range(1, 17))
    assert _schedule_j(key) != 0
    assert legacy.Stream(key, drop=0).encrypt(bytes(64)) != _rc4(key, 64)


def test_group_is_a_safe_prime():
    assert legacy.M.bit_length() == 1984
    for a in (2, 3, 5, 7, 11):  # Fermat's test is enough to catch a mistyped row
        assert pow(a, legacy.M - 1, legacy.M) == 1
        q = (legacy.M - 1) // 2
        assert pow(a, q - 1, q) == 1


def test_frames_round_trip_and_carry_the_feedback_across_frames():
    send, recv = legacy.shared_streams(123456789, router=False)
    rsend, rrecv = legacy.shared_streams(123456789, router=True)
    for text in (b"one", b"", b"three" * 100):
        f = legacy.seal(send, text)
        n = struct.unpack_from(">H", f)[0]
        assert rrecv.decrypt(f[12:12 + n]) == text
        assert rrecv.check() == f[2:12]
    assert rsend.state()[:256] != rrecv.state()[:256]


class LegacyClient:
    """The client side, from the session's description."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=3.0)
        self.deframer = Deframer()
        self.chunks = []
        self.buf = b""
        self.reqid = 0

    def chunk(self):
        while not self.chunks:
            data = self.sock.recv(65536)
            if not data:
                raise EOFError("peer closed")
            self.chunks += [p for b, ch, p in self.deframer.feed(data) if ch == 5]
        return self.chunks.pop(0)

    def exchange(self):
        r = int.from_bytes(os.urandom(248), "big")
        self.sock.sendall(frame(5, pow(legacy.G, r, legacy.M).to_bytes(248, "big")))
        b = self.chunk()
        if len(b) != 248:
            return len(b)
        self.send, self.recv = legacy.shared_streams(pow(int.from_bytes(b, "big"), r, legacy.M),
                                                     router=False)
        return 248

    def request(self, path, cmd, fields=None):
        self.reqid += 1
        msg = m2.Message(fields or {})
        msg[ids.K_TO] = list(path)
        msg[ids.K_FROM] = [0, 1]
        msg[ids.K_CMD] = cmd
        msg[ids.K_REPLYEXP] = True
        msg[ids.K_REQID] = self.reqid
        msg[ids.K_CLIENT_TAG] = [ids.CLIENT_TAG]
        self.sock.sendall(frame(5, legacy.seal(self.send, m2.flatten(msg))))
        return self.receive()

    def receive(self):
        while True:
            self.buf += self.chunk()
            if len(self.buf) < 12:
                continue
            n = struct.unpack_from(">H", self.buf)[0]
            if len(self.buf) < 12 + n:
                continue
            plain = self.recv.decrypt(self.buf[12:12 + n])
            ok = self.recv.check() == self.buf[2:12]
            self.buf = self.buf[12 + n:]
            if not ok:
                raise ValueError("check bytes differ")
            msg, err = m2.parse(plain)
            assert not err
            return msg


@pytest.fixture
def peer():
    p = Peer(profile={"user": "admin", "password": "pw", "board_name": "HX-9"})
    yield p
    p.close()


def test_exchange_and_requests_over_the_legacy_session(peer):
    c = LegacyClient(peer.port)
    assert c.exchange() == 248
    for _ in range(2):
        info = jsonform.from_message(c.request([13, 4], 7))
        assert info["string:0x15"] == "HX-9"
    assert [e["text"] for e in peer.events.list("violation")] == []
    assert peer.events.list("legacy_exchange")[0]["exponent_bits"] > 1900
    msgs = peer.events.list("message")
    assert len(msgs) == 2 and msgs[0]["fields"]["u32[]:SYS_TO"] == [13, 4]


def test_tampered_client_frame_and_bad_client_value_close_the_connection(peer):
    c = LegacyClient(peer.port)
    assert c.exchange() == 248
    f = bytearray(legacy.seal(c.send, b"\x4d\x32" + bytes(10)))
    f[13] ^= 1
    c.sock.sendall(frame(5, bytes(f)))
    with pytest.raises((EOFError, OSError)):
        c.chunk()
    assert "decryption failed" in [e["text"] for e in peer.events.list("violation")]
    for value in (1, legacy.M - 1):
        c = LegacyClient(peer.port)
        c.sock.sendall(frame(5, value.to_bytes(248, "big")))
        with pytest.raises((EOFError, OSError)):
            c.chunk()
    assert sum(e["text"] == "client value outside the group"
               for e in peer.events.list("violation")) == 2


@pytest.mark.parametrize("kind,size", [("short", 247), ("long", 249), ("one", 248)])
def test_answer_faults(peer, kind, size):
    peer.faults.arm("legacy_answer", kind=kind)
    c = LegacyClient(peer.port)
    assert c.exchange() == size


@pytest.mark.parametrize("password,ok", [(b"pw", True), (b"wrong", False)])
def test_legacy_login_answers_the_challenge(peer, password, ok):
    c = LegacyClient(peer.port)
    assert c.exchange() == 248
    ch = c.request([13, 4], legacy.CMD_LEGACY_CHALLENGE)[legacy.K_CHALLENGE]
    assert len(ch) == 16
    import hashlib
    response = b"\0" + hashlib.md5(b"\0" + password + ch).digest()
    r = c.request([13, 4], legacy.CMD_LEGACY_LOGIN,
                  {legacy.K_USER: b"admin", legacy.K_CHALLENGE: ch, legacy.K_RESPONSE: response})
    assert (r.get(ids.K_STATUS) is None) == ok
    if ok:
        assert jsonform.from_message(r)["string:0x15"] == "HX-9"
    # The challenge is spent: the same response is refused a second time.
    r = c.request([13, 4], legacy.CMD_LEGACY_LOGIN,
                  {legacy.K_USER: b"admin", legacy.K_CHALLENGE: ch, legacy.K_RESPONSE: response})
    assert r.get(ids.K_STATUS) == ids.STATUS_ERROR


def test_a_router_without_the_secure_login_ignores_it_and_serves_the_legacy_session():
    p = Peer(profile={"user": "admin", "password": "pw", "board_name": "HX-9", "secure_login": False})
    try:
        c = LegacyClient(p.port)
        # A secure hello first, as a client tries before it falls back.
        c.sock.sendall(frame(6, b"\x00" * 40))
        assert c.exchange() == 248
        info = jsonform.from_message(c.request([13, 4], 7))
        assert info["string:0x15"] == "HX-9"
        assert p.events.list("hello") == []
        assert [e["text"] for e in p.events.list("violation")] == []
    finally:
        p.close()
