"""A minimal client side of the secure session, written from the client's
description, used to prove the peer before the real client exists."""
import os
import socket
import struct
import time

from . import ids, kex, m2
from .framing import Deframer, frame
from .primitives import RecordCipher

CHANNEL = 6


class ClientError(Exception):
    pass


class TestClient:
    __test__ = False  # not a test case, whatever its name says
    def __init__(self, host, port, timeout=5.0):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.settimeout(timeout)
        self.deframer = Deframer()
        self.chunks = []
        self.send_cipher = None
        self.recv_cipher = None
        self.reqid = 0
        self.handler_id = 1
        self.rec_buf = b""
        self.exchange = None

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def _chunk(self):
        """Next chunk payload of channel 6; raises ClientError on close."""
        while not self.chunks:
            data = self.sock.recv(65536)
            if not data:
                raise ClientError("peer closed connection")
            self.chunks += [(b, p) for b, ch, p in self.deframer.feed(data) if ch == CHANNEL]
        return self.chunks.pop(0)[1]

    def login(self, user, password, random32=None):
        """Runs the key exchange; returns (ok, challenge length). On success
        the record ciphers are ready."""
        self.exchange = kex.ClientExchange(user, password, random32)
        self.sock.sendall(frame(CHANNEL, self.exchange.hello()))
        challenge = self._chunk()
        answer = self.exchange.answer(challenge)
        if not answer:
            raise ClientError("bogus challenge of %d bytes" % len(challenge))
        self.sock.sendall(frame(CHANNEL, answer))
        send_block, recv_block = self.exchange.key_blocks()
        self.send_cipher = RecordCipher(send_block)
        self.recv_cipher = RecordCipher(recv_block)
        proof = self._chunk()
        return self.exchange.verify(proof), len(challenge)

    def send(self, msg, dest_path, reply=True, cmd=None):
        """As a client handler sends to the router: SYS_TO is the router path,
        SYS_FROM [0, own id], one client tag."""
        msg = msg.copy()
        msg[ids.K_TO] = list(dest_path) + msg.get(ids.K_TO, [])
        msg[ids.K_FROM] = [0, self.handler_id] + msg.get(ids.K_FROM, [])
        if cmd is not None:
            msg[ids.K_CMD] = cmd
        if reply:
            self.reqid += 1
            msg[ids.K_REPLYEXP] = True
            msg[ids.K_REQID] = self.reqid
        msg.setdefault(ids.K_CLIENT_TAG, []).append(ids.CLIENT_TAG)
        self.send_raw_message(m2.flatten(msg))
        return self.reqid

    def send_raw_message(self, plain, iv=None):
        iv = iv or os.urandom(16)
        body = self.send_cipher.encrypt(iv, plain)
        self.sock.sendall(frame(CHANNEL, struct.pack(">H", len(body)) + iv + body))

    def receive(self):
        """Next message from the router, or raises ClientError."""
        while True:
            self.rec_buf += self._chunk()
            if len(self.rec_buf) <= 17:
                raise ClientError("received garbage")
            n = struct.unpack_from(">H", self.rec_buf)[0]
            if len(self.rec_buf) < n + 18:
                continue
            plain = self.recv_cipher.decrypt(self.rec_buf[2:18], self.rec_buf[18:18 + n])
            self.rec_buf = self.rec_buf[18 + n:]
            if plain is None:
                raise ClientError("decryption failed")
            msg, err = m2.parse(plain)
            if err:
                raise ClientError("bad message: " + err)
            return msg

    def request(self, path, cmd, msg=None, timeout=5.0):
        reqid = self.send(msg or m2.Message(), path, cmd=cmd)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.receive()
            if r.get(ids.K_TYPE) == ids.TYPE_REPLY and r.get(ids.K_REQID) == reqid:
                return r
        raise ClientError("no reply")


def connect_admin(peer):
    """A client logged in as the admin of a test peer."""
    c = TestClient("127.0.0.1", peer.port, timeout=3.0)
    assert c.login(b"admin", b"pw")[0]
    return c
