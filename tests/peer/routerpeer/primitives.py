"""Digests, DES, key derivation and the record cipher of the secure session.

MD4 is written out here because the system's hash library usually has it
disabled; DES is single DES through the triple cipher with three equal keys.
"""
import hashlib
import hmac
import struct

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def _rotl(x, n):
    x &= 0xFFFFFFFF
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def md4(data):
    """MD4 of RFC 1320."""
    data = bytes(data)
    length = (8 * len(data)) & 0xFFFFFFFFFFFFFFFF
    data += b"\x80" + b"\0" * ((55 - len(data)) % 64) + struct.pack("<Q", length)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for off in range(0, len(data), 64):
        x = struct.unpack_from("<16I", data, off)
        aa, bb, cc, dd = a, b, c, d

        def f(x_, y, z):
            return (x_ & y) | (~x_ & z)

        def g(x_, y, z):
            return (x_ & y) | (x_ & z) | (y & z)

        def h(x_, y, z):
            return x_ ^ y ^ z

        for i in range(16):
            k = i
            s = (3, 7, 11, 19)[i % 4]
            v = (a + f(b, c, d) + x[k]) & 0xFFFFFFFF
            a, b, c, d = d, _rotl(v, s), b, c
        for i in range(16):
            k = (i % 4) * 4 + i // 4
            s = (3, 5, 9, 13)[i % 4]
            v = (a + g(b, c, d) + x[k] + 0x5A827999) & 0xFFFFFFFF
            a, b, c, d = d, _rotl(v, s), b, c
        order = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)
        for i in range(16):
            k = order[i]
            s = (3, 9, 11, 15)[i % 4]
            v = (a + h(b, c, d) + x[k] + 0x6ED9EBA1) & 0xFFFFFFFF
            a, b, c, d = d, _rotl(v, s), b, c
        a = (a + aa) & 0xFFFFFFFF
        b = (b + bb) & 0xFFFFFFFF
        c = (c + cc) & 0xFFFFFFFF
        d = (d + dd) & 0xFFFFFFFF
    return struct.pack("<4I", a, b, c, d)


def des_encrypt(key8, block8):
    """Single DES (encryption of one block); parity bits of the key are ignored."""
    enc = Cipher(algorithms.TripleDES(bytes(key8) * 3), modes.ECB()).encryptor()
    return enc.update(bytes(block8)) + enc.finalize()


def sha1(*parts):
    h = hashlib.sha1()
    for p in parts:
        h.update(bytes(p))
    return h.digest()


def sha256(*parts):
    h = hashlib.sha256()
    for p in parts:
        h.update(bytes(p))
    return h.digest()


def hkdf(hash_name, salt, info, ikm, length):
    """RFC 5869. An empty salt is an empty HMAC key (the same as the RFC's
    default of zero bytes)."""
    d = hashlib.new(hash_name).digest_size
    if length > 255 * d:
        raise ValueError("hkdf length too large")
    prk = hmac.new(bytes(salt), bytes(ikm), hash_name).digest()
    out = b""
    t = b""
    i = 1
    while len(out) < length:
        t = hmac.new(prk, t + bytes(info) + bytes([i]), hash_name).digest()
        out += t
        i += 1
    return out[:length]


class RecordCipher:
    """AES-128-CBC over plaintext || HMAC-SHA1(plaintext) || n bytes of n-1,
    built from a 36-byte key block (16 bytes AES key, 20 bytes MAC key)."""

    MAC_SIZE = 20

    def __init__(self, key_block):
        key_block = bytes(key_block)
        if len(key_block) != 36:
            raise ValueError("key block must be 36 bytes")
        self.aes_key = key_block[:16]
        self.mac_key = key_block[16:]

    def mac(self, plaintext):
        return hmac.new(self.mac_key, bytes(plaintext), "sha1").digest()

    @staticmethod
    def encrypted_length(n):
        return n + 20 + 16 - ((n + 20) % 16)

    def encrypt(self, iv, plaintext, pad_count=None, flip_mac_byte=None):
        """pad_count overrides the padding size (1 to 256; the writer's own
        choice is 1 to 16); flip_mac_byte spoils one byte of the MAC before
        encryption. Both exist to test the client's reader."""
        plaintext = bytes(plaintext)
        n = pad_count if pad_count is not None else 16 - ((len(plaintext) + 20) % 16)
        mac = bytearray(self.mac(plaintext))
        if flip_mac_byte is not None:
            mac[flip_mac_byte % 20] ^= 0x01
        body = plaintext + bytes(mac) + bytes([n - 1]) * n
        if len(body) % 16:
            raise ValueError("padding of %d does not end on a block" % n)
        enc = Cipher(algorithms.AES(self.aes_key), modes.CBC(bytes(iv))).encryptor()
        return enc.update(body) + enc.finalize()

    def decrypt(self, iv, body):
        """Returns the plaintext, or None when the body is rejected (length,
        MAC or padding)."""
        body = bytes(body)
        nb = len(body)
        if nb == 0 or nb % 16 or nb < 21:
            return None
        dec = Cipher(algorithms.AES(self.aes_key), modes.CBC(bytes(iv))).decryptor()
        out = dec.update(body) + dec.finalize()
        last = out[-1]
        n = last + 1
        if n > nb - 20:
            return None
        p = nb - 20 - n
        if not hmac.compare_digest(self.mac(out[:p]), out[p:p + 20]):
            return None
        if any(b != last for b in out[nb - n:]):
            return None
        return out[:p]
