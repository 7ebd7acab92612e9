"""The router side of neighbour discovery: answers each 4-byte probe on UDP
port 5678, IPv4 and IPv6, with the neighbour TLVs (MAC, identity, version,
uptime, board). Each probe gets a malformed answer first (a 5-byte MAC, which a
client must drop) and then two good ones whose uptime differs, so a client sees
a neighbour update as well. With --plain-mac a second router answers from the
same address: identity "plain-router", without the switch-system TLV 13.

    python3 -m routerpeer.discovery --mac 02:..:01 --ifname NAME --log FILE [--plain-mac MAC]"""
import argparse
import json
import select
import socket
import struct
import sys

PORT = 5678


def tlv(kind, value):
    return struct.pack(">HH", kind, len(value)) + value


def answer(mac, identity, uptime, mac_length=6, plix=True):
    return (b"\0\0\0\0" + tlv(1, mac[:mac_length]) + tlv(5, identity.encode()) + tlv(7, b"7.14")
            + tlv(10, struct.pack("<I", uptime)) + tlv(12, b"HX-5009") + (tlv(13, b"") if plix else b"")
            + tlv(99, b"ignored"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mac", required=True)
    ap.add_argument("--ifname", required=True)
    ap.add_argument("--identity", default="far-router")
    ap.add_argument("--log")
    ap.add_argument("--plain-mac")
    a = ap.parse_args()
    mac = bytes(int(x, 16) for x in a.mac.split(":"))
    plain = bytes(int(x, 16) for x in a.plain_mac.split(":")) if a.plain_mac else None
    log = open(a.log, "a") if a.log else None
    s4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s4.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s4.setsockopt(socket.IPPROTO_IP, 8, 1)  # IP_PKTINFO: the probe's destination
    s4.bind(("0.0.0.0", PORT))
    s6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_RECVPKTINFO, 1)
    s6.bind(("::", PORT))
    index = socket.if_nametoindex(a.ifname)
    group = socket.inet_pton(socket.AF_INET6, "ff02::1") + struct.pack("@I", index)
    s6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_JOIN_GROUP, group)
    print("ready", flush=True)
    uptime = 1000
    while True:
        ready, _, _ = select.select([s4, s6], [], [])
        for s in ready:
            data, anc, _, addr = s.recvmsg(2048, 256)
            dst = None
            for level, kind, value in anc:
                if level == socket.IPPROTO_IP and kind == 8 and len(value) >= 12:
                    dst = socket.inet_ntoa(value[8:12])
                elif level == socket.IPPROTO_IPV6 and kind == socket.IPV6_PKTINFO:
                    dst = socket.inet_ntop(socket.AF_INET6, value[:16])
            if log:
                log.write(json.dumps({"event": "probe", "from": addr[0], "to": dst,
                                      "hex": data.hex()}) + "\n")
                log.flush()
            if data != b"\0\0\0\0":
                continue
            try:
                s.sendto(answer(mac, a.identity, 0, mac_length=5), addr)
                for _ in range(2):
                    uptime += 1
                    s.sendto(answer(mac, a.identity, uptime), addr)
                if plain:
                    s.sendto(answer(plain, "plain-router", uptime, plix=False), addr)
            except OSError as e:  # say so and go on answering
                if log:
                    log.write(json.dumps({"event": "send_error", "to": addr[0], "error": str(e)}) + "\n")
                    log.flush()


if __name__ == "__main__":
    sys.exit(main())
