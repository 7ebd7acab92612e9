"""An independent writer and reader of address-list files for the address book's
tests: plain and encrypted lists (RC4 from python3-cryptography keyed with
hashlib's SHA-1 of nonce and UTF-8 password, 768 bytes dropped) and export files.
Entries go through the test peer's own M2 writer, which shares no code with the
client.

    address_fixtures.py write DIR       writes plain.cdb, encrypted.cdb, export.rvx
    address_fixtures.py decrypt FILE PW prints one line per entry: address|login|note
    address_fixtures.py export FILE     prints one line per record: key=value;...
"""
import os
import struct
import sys
import hashlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peer"))
from routerpeer import m2, ids  # noqa: E402

try:  # newer releases moved RC4 among the old algorithms
    from cryptography.hazmat.decrepit.ciphers.algorithms import ARC4  # noqa: E402
except ImportError:
    from cryptography.hazmat.primitives.ciphers.algorithms import ARC4  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher  # noqa: E402

PLAIN = 0xC01DF00D
ENCRYPTED = 0x4011F00D
EXPORT = 0xBEC0100F
PASSWORD = "p\u00e4ssw\u00f6rd\u20ac"

ENTRIES = [
    {"address": "10.0.0.1", "login": "admin", "password": "s3cret", "note": "lab", "group": "core",
     "keep": True},
    {"address": "10.0.0.1", "login": "guest", "password": "", "note": "", "group": "core", "keep": False},
    {"address": "00:0C:42:01:02:03", "login": "admin", "password": "", "note": "switch", "group": "",
     "keep": False, "agent": "10.0.0.9"},
]


def entry_message(e):
    m = m2.Message()
    m.set(ids.STRING, 1, e["address"].encode())
    m.set(ids.STRING, 2, e["login"].encode())
    m.set(ids.STRING, 3, e["password"].encode())
    m.set(ids.STRING, 4, e["note"].encode())
    m.set(ids.STRING, 6, b"<own>")
    m.set(ids.BOOL, 7, e["keep"])
    m.set(ids.STRING, 8, e["group"].encode())
    if "agent" in e:
        m.set(ids.STRING, 11, e["agent"].encode())
    return m2.flatten(m)


def cipher_for(nonce, password):
    key = hashlib.sha1(nonce + password.encode("utf-8")).digest()
    c = Cipher(ARC4(key), mode=None).encryptor()
    c.update(bytes(768))
    return c


def body(entries):
    out = bytearray(struct.pack("<I", PLAIN))
    for e in entries:
        flat = entry_message(e)
        out += struct.pack("<I", len(flat)) + flat
    return bytes(out)


def write_plain(path, entries):
    with open(path, "wb") as f:
        f.write(body(entries))


def write_encrypted(path, entries, password):
    nonce = os.urandom(32)
    c = cipher_for(nonce, password)
    with open(path, "wb") as f:
        f.write(struct.pack("<I", ENCRYPTED) + nonce + c.update(body(entries)))


def record(pairs):
    out = bytearray()
    for k in sorted(pairs):
        v = pairs[k]
        out += struct.pack("<HB", len(k) + len(v) + 1, len(k)) + k + v
    return bytes(out + struct.pack("<H", 0))


def write_export(path):
    recs = [
        {b"type": b"addr", b"host": b"192.168.88.1", b"login": b"admin", b"pwd": b"pw1", b"note": b"office",
         b"group": b"g1", b"secure-mode": b"\x00", b"keep-pwd": b"\x01"},
        # no login: "admin"; no flags: both true
        {b"type": b"addr", b"host": b"192.168.88.2"},
        # no host: an empty address
        {b"type": b"addr", b"login": b"ops"},
        # not an address: skipped
        {b"type": b"other", b"host": b"192.168.88.3"},
    ]
    with open(path, "wb") as f:
        f.write(struct.pack("<I", EXPORT) + b"".join(record(r) for r in recs))


def read_entries(data):
    magic, = struct.unpack_from("<I", data, 0)
    assert magic == PLAIN, hex(magic)
    pos, out = 4, []
    while pos < len(data):
        n, = struct.unpack_from("<I", data, pos)
        msg, err = m2.parse(data[pos + 4:pos + 4 + n])
        assert err is None, err
        out.append(msg)
        pos += 4 + n
    assert pos == len(data)
    return out


def decrypt(path, password):
    data = open(path, "rb").read()
    magic, = struct.unpack_from("<I", data, 0)
    if magic == ENCRYPTED:
        data = cipher_for(data[4:36], password).update(data[36:])
    for m in read_entries(data):
        f = lambda i: m.get_field(ids.STRING, i, b"").decode("utf-8")  # noqa: E731
        print("%s|%s|%s" % (f(1), f(2), f(4)))


def read_export(path):
    data = open(path, "rb").read()
    magic, = struct.unpack_from("<I", data, 0)
    assert magic == EXPORT
    pos, pairs = 4, []
    while pos < len(data):
        total, = struct.unpack_from("<H", data, pos)
        pos += 2
        if total == 0:
            print(";".join("%s=%s" % (k, v.hex() if k in ("secure-mode", "keep-pwd") else v.decode())
                           for k, v in pairs))
            pairs = []
            continue
        k = data[pos + 1:pos + 1 + data[pos]].decode()
        v = data[pos + 1 + data[pos]:pos + total]
        pairs.append((k, v))
        pos += total


def main():
    if sys.argv[1] == "write":
        d = sys.argv[2]
        write_plain(os.path.join(d, "plain.cdb"), ENTRIES)
        write_encrypted(os.path.join(d, "encrypted.cdb"), ENTRIES, PASSWORD)
        write_export(os.path.join(d, "export.rvx"))
    elif sys.argv[1] == "decrypt":
        decrypt(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "export":
        read_export(sys.argv[2])


if __name__ == "__main__":
    main()
