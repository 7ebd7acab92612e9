"""The router side of the MAC transport: UDP datagrams on port 20561 carrying
the framed byte stream with byte offsets, cumulative acknowledgements and
resends. Each session's stream is bridged to a TCP connection to the peer, so
everything the peer does over TCP works over this transport as well.

    python3 -m routerpeer.mac --mac 02:..:01 [--mute-mac 02:..:99] --log FILE
(with an in-process peer whose profile comes from --profile JSON)."""
import argparse
import json
import os
import socket
import struct
import sys
import threading
import time

PORT = 20561
HEADER = 22
MAX_PAYLOAD = 1450
WINDOW = 16
CONNECT, DATA, ACK = 0, 1, 2
IP_PKTINFO = getattr(socket, "IP_PKTINFO", 8)  # Linux value; older Pythons lack the name


def parse_mac(text):
    b = bytes(int(x, 16) for x in text.replace("-", ":").split(":"))
    if len(b) != 6:
        raise ValueError("bad MAC address %r" % text)
    return b


def datagram(kind, sender, receiver, sid, offset, payload=b""):
    return (bytes([1, kind]) + sender + receiver + sid + b"\x0f\x90" + struct.pack(">I", offset)
            + payload)


def parse(d):
    """-> (type, sender, receiver, session id bytes, offset, payload) or None."""
    if len(d) < HEADER or d[0] != 1:
        return None
    return d[1], d[2:8], d[8:14], d[14:16], struct.unpack_from(">I", d, 18)[0], d[HEADER:]


class Session:
    def __init__(self, resp, client_mac, sid, addr, mute):
        self.resp, self.client_mac, self.sid, self.addr, self.mute = resp, client_mac, sid, addr, mute
        self.recv_offset = 0
        self.send_base = 0      # offset of the first unacknowledged byte
        self.send_buf = b""     # bytes from send_base on
        self.sent_upto = 0      # offset of the next byte never sent
        self.lock = threading.Lock()
        self.last_send = 0.0
        self.tcp = None
        if not mute:
            self.tcp = socket.create_connection(resp.upstream)
            threading.Thread(target=self._from_router, daemon=True).start()

    def dg(self, kind, offset, payload=b""):
        self.resp.sock.sendto(datagram(kind, self.resp.mac if not self.mute else self.resp.mute_mac,
                                       self.client_mac, self.sid, offset, payload), self.addr)

    def on_data(self, s, payload):
        if self.mute:
            self.resp.log("muted", offset=s, length=len(payload))
            return
        self.resp.log("data", offset=s, length=len(payload), expected=self.recv_offset)
        if s == self.recv_offset:
            self.recv_offset += len(payload)
            self.tcp.sendall(payload)
        if ((self.recv_offset - s) & 0xFFFFFFFF) < 0x80000000:
            self.dg(ACK, self.recv_offset)

    def on_ack(self, a):
        with self.lock:
            n = (a - self.send_base) & 0xFFFFFFFF
            if 0 < n <= len(self.send_buf):
                self.send_buf = self.send_buf[n:]
                self.send_base = a
            self._pump()

    def _pump(self):
        # Sends what the window allows; called with the lock held.
        while True:
            inflight = (self.sent_upto - self.send_base) & 0xFFFFFFFF
            if inflight >= len(self.send_buf) or inflight >= WINDOW * MAX_PAYLOAD:
                return
            seg = self.send_buf[inflight:inflight + MAX_PAYLOAD]
            self.dg(DATA, self.sent_upto, seg)
            self.sent_upto = (self.sent_upto + len(seg)) & 0xFFFFFFFF
            self.last_send = time.monotonic()

    def resend(self):
        with self.lock:
            if self.send_buf and time.monotonic() - self.last_send > 0.1:
                self.sent_upto = self.send_base
                self._pump()

    def _from_router(self):
        while True:
            try:
                data = self.tcp.recv(65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.send_buf += data
                self._pump()


class Responder:
    def __init__(self, mac, mute_mac, upstream, log_path):
        self.mac, self.mute_mac, self.upstream = mac, mute_mac, upstream
        self.sessions = {}
        self.logf = open(log_path, "a") if log_path else None
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        # The destination of each datagram (broadcast or not) comes with it.
        self.sock.setsockopt(socket.IPPROTO_IP, IP_PKTINFO, 1)
        self.sock.bind(("0.0.0.0", PORT))
        self.sock.settimeout(0.05)

    def log(self, event, **kw):
        if self.logf:
            kw["event"] = event
            self.logf.write(json.dumps(kw) + "\n")
            self.logf.flush()

    def run(self):
        while True:
            try:
                d, anc, _, addr = self.sock.recvmsg(2048, 256)
            except socket.timeout:
                for s in list(self.sessions.values()):
                    s.resend()
                continue
            dst = None
            for level, kind_, data in anc:
                if level == socket.IPPROTO_IP and kind_ == IP_PKTINFO and len(data) >= 12:
                    dst = socket.inet_ntoa(data[8:12])
            p = parse(d)
            if p is None:
                self.log("malformed", length=len(d), dst=dst)
                continue
            kind, sender, receiver, sid, offset, payload = p
            if receiver not in (self.mac, self.mute_mac):
                if kind == CONNECT:  # a probe for another router: only noted
                    self.log("probe", client=sender.hex(), router=receiver.hex(), to=dst)
                continue
            key = (sender, sid, receiver)
            if kind == CONNECT:
                self.log("connect", client=sender.hex(), source=addr[0], to=dst,
                         header=d.hex(), mute=receiver == self.mute_mac)
                old = self.sessions.pop(key, None)
                if old is not None and old.tcp is not None:
                    old.tcp.close()
                s = Session(self, sender, sid, addr, receiver == self.mute_mac)
                self.sessions[key] = s
                s.dg(ACK, 0)
                continue
            s = self.sessions.get(key)
            if s is None:
                continue
            if kind == DATA:
                s.on_data(offset, payload)
            elif kind == ACK:
                s.on_ack(offset)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mac", required=True)
    ap.add_argument("--mute-mac", default="02:00:00:00:00:99")
    ap.add_argument("--log")
    ap.add_argument("--profile", default="{}")
    a = ap.parse_args()
    from .server import Peer
    peer = Peer(profile=json.loads(a.profile))
    r = Responder(parse_mac(a.mac), parse_mac(a.mute_mac), ("127.0.0.1", peer.port), a.log)
    print("ready", flush=True)
    r.run()


if __name__ == "__main__":
    sys.exit(main())
