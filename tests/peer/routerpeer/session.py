"""One client connection: chunk framing on the socket, and on channel 6 the
router side of the secure session (login exchange, then encrypted records)."""
import os
import socket
import struct
import threading
import traceback

from . import crash, curve, files, ids, jsonform, kex, m2
from .framing import Deframer, frame, MAX_CHUNK, CONTINUATION
from .primitives import RecordCipher

SECURE_CHANNEL = 6
LEGACY_CHANNEL = 5
RECORD_HEAD = 18  # u16 length + 16-byte IV


def _bad_point(kind):
    """33 bytes that a careful client must refuse as the router's point."""
    if kind == "zero":
        return bytes(32) + b"\0"
    if kind == "nonsquare":
        u = 2
        while curve.lift_x(u, 0) is not None:
            u += 1
        return u.to_bytes(32, "big") + b"\0"
    order = {"order2": 2, "order4": 4, "order8": 8}[kind]
    # A point of exactly that order: cofactor multiples of a random point.
    while True:
        u = int.from_bytes(os.urandom(32), "big") % curve.P
        pt = curve.lift_x(u, 0)
        if pt is None:
            continue
        q = curve.mul(curve.ORDER * (8 // order), pt)
        if q is not None and curve.mul(order // 2, q) is not None and curve.mul(order, q) is None:
            return curve.encode(q)


class PeerConnection:
    def __init__(self, peer, sock, cid):
        self.peer = peer
        self.sock = sock
        self.id = cid
        self.deframer = Deframer()
        self.send_lock = threading.Lock()
        self.open = True
        self.secure = SecureSession(self)
        # Services of the other channels, by channel number.
        self.services = {files.FILE_CHANNEL: files.ChannelFetcherService(self),
                         crash.CRASH_CHANNEL: crash.CrashListener(self)}
        self.thread = threading.Thread(target=self._run, name="peer-conn-%d" % cid, daemon=True)

    @property
    def log(self):
        return self.peer.events

    def start(self):
        self.log.add(self.id, "connected", address="%s:%d" % self.sock.getpeername()[:2])
        self.thread.start()

    def _run(self):
        self.sock.settimeout(0.25)
        reason = "client closed connection"
        try:
            while self.open:
                try:
                    data = self.sock.recv(65536)
                except socket.timeout:
                    self.secure.on_idle()
                    continue
                if not data:
                    break
                for chbyte, ch, payload in self.deframer.feed(data):
                    if ch == SECURE_CHANNEL and not self.peer.profile["secure_login"]:
                        self.log.add(self.id, "chunk", channel=ch, channel_byte=chbyte,
                                     length=len(payload), hex=payload.hex())
                    elif ch == SECURE_CHANNEL:
                        self.secure.on_chunk(chbyte, payload)
                    elif ch == LEGACY_CHANNEL and self._legacy():
                        self.secure.on_chunk(chbyte, payload)
                    else:
                        self.log.add(self.id, "chunk", channel=ch, channel_byte=chbyte,
                                     length=len(payload), hex=payload.hex())
                        service = self.services.get(ch)
                        if service is not None:
                            service.on_chunk(chbyte, payload)
        except OSError as e:
            reason = "socket error: %s" % e
        except Exception as e:  # a fault of the peer itself: say so, never hang the test
            reason = "peer error: %s: %s" % (type(e).__name__, e)
            self.log.add(self.id, "violation", text=reason,
                         trace=traceback.format_exc())
        if self.open:
            self.close(reason)

    def _legacy(self):
        """A client that opens with channel 5 speaks the legacy session: it
        takes the place of the secure one for the rest of the connection."""
        from .legacy import LegacySession
        if isinstance(self.secure, LegacySession):
            return True
        if self.secure.state != "hello" or self.secure.login_buf:
            return False
        self.secure = LegacySession(self)
        return True

    def write(self, data):
        with self.send_lock:
            if not self.open:
                return False
            try:
                self.sock.sendall(data)
                return True
            except OSError:
                return False

    def send_chunks(self, channel, data, **kw):
        return self.write(frame(channel, data, **kw))

    def close(self, reason):
        with self.send_lock:
            if not self.open:
                return
            self.open = False
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            self.sock.close()
        self.log.add(self.id, "closed", reason=reason)
        from . import safemode  # it builds on the handlers, which build on this module
        safemode.connection_closed(self)

    def describe(self):
        return {"conn": self.id, "open": self.open, "state": self.secure.state,
                "user": self.secure.user}


class SecureSession:
    """States: hello (waiting for the first message), answer (challenge sent),
    established, rejected, failed."""

    def __init__(self, conn):
        self.conn = conn
        self.peer = conn.peer
        self.state = "hello"
        self.login_buf = b""
        self.last_chunk = 0
        self.exchange = None
        self.user = None
        self.send_cipher = None
        self.recv_cipher = None
        self.rec_buf = b""
        self.rec_chunks = []

    @property
    def log(self):
        return self.peer.events

    def _violation(self, text, **kw):
        self.log.add(self.conn.id, "violation", text=text, **kw)

    # Login messages are not records: each is one chunk sequence. A chunk
    # shorter than 255 bytes ends it; a message of a whole number of full chunks
    # is taken as complete when the line has been quiet for a moment.
    def on_chunk(self, chbyte, payload):
        if self.state in ("hello", "answer"):
            if chbyte == CONTINUATION and not self.login_buf:
                self._violation("continuation chunk starts a login message")
            self.login_buf += payload
            self.last_chunk = len(payload)
            if len(payload) < MAX_CHUNK:
                self._login_message()
        elif self.state == "established":
            self._record_chunk(chbyte, payload)
        elif self.state == "rejected":
            self._violation("data after a rejected login", length=len(payload))
        else:
            self._violation("data in state " + self.state, length=len(payload))

    def on_idle(self):
        if self.state in ("hello", "answer") and self.login_buf and self.last_chunk == MAX_CHUNK:
            self._login_message()

    def _login_message(self):
        data, self.login_buf = self.login_buf, b""
        if self.state == "hello":
            self._hello(data)
        else:
            self._answer(data)

    def _hello(self, data):
        profile = self.peer.profile
        faults = self.peer.faults
        parsed = kex.parse_hello(data)
        if parsed is None:
            self._violation("malformed first message", hex=data.hex())
            self.state = "failed"
            self.conn.close("malformed first message")
            return
        name, point = parsed
        self.user = name
        self.log.add(self.conn.id, "hello", user=jsonform._text(name), point=point.hex(),
                     length=len(data))
        form = profile["form"]
        try:
            self.exchange = kex.RouterExchange(
                form, data, profile.account(name),
                proof_template=profile["mschap_proof"].encode("utf-8"))
        except kex.LoginFailed as e:
            self._violation(str(e))
            self.state = "failed"
            self.conn.close(str(e))
            return
        challenge = self.exchange.challenge()
        self.state = "answer"
        if faults.take("no_challenge") is not None:
            self.log.add(self.conn.id, "fault", name="no_challenge")
            return
        bad = faults.take("challenge_point")
        if bad is not None:
            challenge = _bad_point(bad.get("kind", "order8")) + challenge[33:]
            self.log.add(self.conn.id, "fault", name="challenge_point", kind=bad.get("kind", "order8"))
        size = faults.take("challenge_size")
        if size is not None:
            n = int(size["size"])
            challenge = (challenge + os.urandom(max(0, n - len(challenge))))[:n]
            self.log.add(self.conn.id, "fault", name="challenge_size", size=n)
        delay = faults.take("challenge_delay")
        hold = faults.take("challenge_hold")

        def send():
            self.log.add(self.conn.id, "challenge", form=form, length=len(challenge),
                         hex=challenge.hex())
            self.conn.send_chunks(SECURE_CHANNEL, challenge)

        if hold is not None:
            # Held before it is logged: a test that waits for the log line can release it.
            self.peer.hold(send)
            self.log.add(self.conn.id, "fault", name="challenge_hold")
        elif delay is not None:
            self.log.add(self.conn.id, "fault", name="challenge_delay", ms=delay.get("ms", 5000))
            self.peer.later(delay.get("ms", 5000) / 1000.0, send)
        else:
            send()

    def _answer(self, data):
        faults = self.peer.faults
        profile = self.peer.profile
        ok, proof = self.exchange.check(data)
        self.log.add(self.conn.id, "login", ok=ok, form=self.exchange.form,
                     user=jsonform._text(self.user), answer_length=len(data))
        if not ok:
            self.state = "rejected"
            if profile["reject"] == "close":
                self.conn.close("login rejected")
                return
            if self.exchange.form == "mschap":
                proof = b"E=691 R=0 V=3 M=bad user name or password"
            else:
                proof = os.urandom(32)
            self.conn.send_chunks(SECURE_CHANNEL, proof)
            return
        self.send_cipher = RecordCipher(self.exchange.key_blocks()[0])
        self.recv_cipher = RecordCipher(self.exchange.key_blocks()[1])
        self.state = "established"
        if faults.take("no_proof") is not None:
            self.log.add(self.conn.id, "fault", name="no_proof")
            return
        bad = faults.take("bad_proof")
        if bad is not None:
            proof = self._spoil_proof(proof, bad.get("kind", "digit"))
            self.log.add(self.conn.id, "fault", name="bad_proof", kind=bad.get("kind", "digit"))
        self.log.add(self.conn.id, "proof", hex=proof.hex())
        self.conn.send_chunks(SECURE_CHANNEL, proof)
        if faults.take("drop_after_login") is not None:
            self.conn.close("fault drop_after_login")

    def _spoil_proof(self, proof, kind):
        if kind == "lowercase":
            i = proof.find(b"S=")
            if i >= 0:
                return proof[:i + 2] + proof[i + 2:i + 42].lower() + proof[i + 42:]
            return proof.lower()
        if kind == "digit":
            i = proof.find(b"S=")
            if i >= 0:
                j = i + 2
                c = proof[j:j + 1]
                repl = b"1" if c != b"1" else b"2"
                return proof[:j] + repl + proof[j + 1:]
            return bytes([proof[0] ^ 1]) + proof[1:]
        if kind == "short":
            return proof[:31]
        if kind == "long":
            return proof + b"\0"
        return os.urandom(len(proof))

    # Records: u16 big-endian body length, 16-byte IV, body. Each record begins
    # a chunk of its own.
    def _record_chunk(self, chbyte, payload):
        if not self.rec_buf and chbyte == CONTINUATION:
            self._violation("record begins in a continuation chunk")
        self.rec_buf += payload
        self.rec_chunks.append(len(payload))
        while len(self.rec_buf) >= RECORD_HEAD:
            n = struct.unpack_from(">H", self.rec_buf)[0]
            if len(self.rec_buf) < n + RECORD_HEAD:
                return
            iv = self.rec_buf[2:RECORD_HEAD]
            body = self.rec_buf[RECORD_HEAD:RECORD_HEAD + n]
            self.rec_buf = self.rec_buf[RECORD_HEAD + n:]
            chunks, self.rec_chunks = self.rec_chunks, []
            if self.rec_buf:
                self._violation("record shares its last chunk with the next one")
                self.rec_chunks = [len(self.rec_buf)]
            plain = self.recv_cipher.decrypt(iv, body)
            if plain is None:
                self._violation("decryption failed", body_length=n)
                self.state = "failed"
                self.conn.close("decryption failed")
                return
            self._message(plain, n, chunks)

    def _message(self, plain, n, chunks):
        msg, err = m2.parse(plain)
        ev = self.log.add(self.conn.id, "message", fields=jsonform.from_message(msg),
                          hex=plain.hex(), parse_error=err, body_length=n, chunks=chunks)
        if err:
            self._violation("message does not parse: " + err, message=ev["seq"])
        tags = msg.get(ids.K_CLIENT_TAG, [])
        if not tags:
            self._violation("message without client tag", message=ev["seq"])
        elif any(t != ids.CLIENT_TAG for t in tags):
            self._violation("unexpected client tag", message=ev["seq"],
                            tags=[jsonform._text(t) for t in tags])
        if ids.K_TO not in msg:
            self._violation("message without SYS_TO", message=ev["seq"])
            return
        for reply, opts in self.peer.registry.dispatch(msg, self.conn):
            if reply is None:  # work a handler leaves for after its reply
                if opts.get("after"):
                    opts["after"]()
                continue
            if not opts.get("always") and not msg.get(ids.K_REPLYEXP, False):
                continue
            delay = opts.get("delay_ms")
            if delay:
                self.peer.later(delay / 1000.0,
                                lambda r=reply, o=opts: self.send_message(r, o.get("form"), o.get("claims")))
            else:
                self.send_message(reply, opts.get("form"), opts.get("claims"))

    def send_message(self, msg, form=None, claims=None):
        """Encrypts and sends one message as a record; faults apply here. claims
        {field name: count}: array counts the M2 form states in place of the true
        ones (m2.flatten)."""
        faults = self.peer.faults
        if self.state != "established" or self.send_cipher is None:
            return False
        if faults.peek("silence") is not None:
            self.log.add(self.conn.id, "withheld", fields=jsonform.from_message(msg))
            return False
        try:
            if form == "legacy" or faults.take("legacy_form") is not None:
                plain = m2.flatten_legacy(msg)
                form = "legacy"
            elif faults.take("long_forms") is not None:
                plain = m2.flatten(msg, short_forms=False)
            else:
                plain = m2.flatten(msg, claims=jsonform.field_counts(claims))
        except m2.FormError as e:
            self.log.add(self.conn.id, "unsendable", error=str(e),
                         fields=jsonform.from_message(msg))
            return False
        iv = os.urandom(16)
        pad = faults.take("padding")
        if pad is not None:
            # The asked size, made smaller to end the body on a block boundary.
            want = max(16, min(256, int(pad.get("size", 256))))
            pad = {"size": want - (len(plain) + 20 + want) % 16}
        flip = faults.take("flip_mac")
        body = self.send_cipher.encrypt(
            iv, plain, pad_count=None if pad is None else int(pad["size"]),
            flip_mac_byte=None if flip is None else int(flip.get("byte", 0)))
        flipb = faults.take("flip_body")
        if flipb is not None:
            b = bytearray(body)
            b[int(flipb.get("byte", 0)) % len(b)] ^= 0x01
            body = bytes(b)
        record = struct.pack(">H", len(body)) + iv + body
        garbage = faults.take("garbage_record")
        if garbage is not None:
            record = os.urandom(int(garbage.get("size", 64)))
        kw = {}
        cs = faults.peek("chunk_size")
        if cs is not None:
            kw["chunk_size"] = int(cs["size"])
        split = faults.take("split")
        if split is not None:
            kw["split_at"] = [int(x) for x in split.get("at", [])]
            kw["continuation"] = bool(split.get("continuation", True))
        data = frame(SECURE_CHANNEL, record, **kw)
        self.log.add(self.conn.id, "sent", fields=jsonform.from_message(msg), form=form or "m2",
                     record_length=len(record))
        drop = faults.take("drop_mid_record")
        if drop is not None:
            cut = int(drop.get("at", len(data) // 2))
            self.conn.write(data[:cut])
            self.conn.close("fault drop_mid_record")
            return True
        return self.conn.write(data)
