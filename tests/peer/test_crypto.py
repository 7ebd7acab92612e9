"""Digests, DES, HKDF, the record cipher and the curve against published vectors."""
import os

import pytest
import cryptography_vectors
from cryptography.hazmat.primitives.asymmetric.x25519 import X25519PrivateKey, X25519PublicKey
from cryptography.hazmat.primitives import serialization

from routerpeer import curve, mschap
from routerpeer.primitives import md4, des_encrypt, hkdf, RecordCipher


@pytest.mark.parametrize("text,digest", [
    (b"", "31d6cfe0d16ae931b73c59d7e0c089c0"),
    (b"a", "bde52cb31de33e46245e05fbdbd6fb24"),
    (b"abc", "a448017aaf21d8525fc10ae87aa6729d"),
    (b"message digest", "d9130a8164549fe818874806e1c7014b"),
    (b"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"),
    (b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "043f8582f241db351ce627e153e7f0e4"),
    (b"1234567890" * 8, "e33b4ddc9c38f2199c3e7b164fcc0536"),
])
def test_md4_rfc1320(text, digest):
    assert md4(text).hex() == digest


def test_md4_block_boundaries_agree_with_padding_rule():
    # 55 bytes fit one block with the length, 56 need a second one.
    assert md4(b"a" * 55) != md4(b"a" * 56)
    assert len({md4(b"x" * n) for n in (55, 56, 63, 64, 65)}) == 5


def test_des_known_answer_and_parity():
    assert des_encrypt(bytes.fromhex("133457799BBCDFF1"),
                       bytes.fromhex("0123456789ABCDEF")).hex() == "85e813540f0ab405"
    # Only parity bits differ: same ciphertext.
    assert des_encrypt(bytes.fromhex("123557799BBCDFF0"), bytes.fromhex("0123456789ABCDEF")) == \
        des_encrypt(bytes.fromhex("133457799BBCDFF1"), bytes.fromhex("0123456789ABCDEF"))


def _hkdf_vectors(name):
    path = os.path.join(os.path.dirname(cryptography_vectors.__file__), "KDF", name)
    cases, cur = [], {}
    for line in open(path):
        line = line.strip()
        if "=" in line and not line.startswith("#"):
            k, v = [x.strip() for x in line.split("=", 1)]
            cur[k] = v
            if k == "OKM":
                cases.append(cur)
                cur = {}
    return cases


@pytest.mark.parametrize("name,hash_name", [("rfc-5869-HKDF-SHA1.txt", "sha1"),
                                            ("rfc-5869-HKDF-SHA256.txt", "sha256")])
def test_hkdf_rfc5869(name, hash_name):
    cases = _hkdf_vectors(name)
    assert len(cases) >= 3
    for c in cases:
        out = hkdf(hash_name, bytes.fromhex(c["salt"]), bytes.fromhex(c["info"]),
                   bytes.fromhex(c["IKM"]), int(c["L"]))
        assert out.hex() == c["OKM"].lower()


def test_mschapv2_rfc2759_example():
    auth = bytes.fromhex("5B5D7C7D7B3F2F3E3C2C602132262628")
    peer = bytes.fromhex("21402324255E262A28295F2B3A337C7E")
    ch, phh, nt = mschap.generate_nt_response(auth, peer, b"User", b"clientPass")
    assert ch.hex().upper() == "D02E4386BCE91226"
    assert mschap.nt_password_hash(b"clientPass").hex().upper() == "44EBBA8D5312B8D611474411F56989AE"
    assert phh.hex().upper() == "41C00C584BD2D91C4017A2A12FA59F3F"
    assert nt.hex().upper() == "82309ECD8D708B5EA08FAA3981CD83544233114A3D85D6DF"
    assert mschap.authenticator_response(phh, nt, ch) == b"S=407A5589115FD0D6209F510FE9C04566932CDA56"


def test_mschap_password_rules():
    assert mschap.nt_password_hash(b"") == md4(b"")
    assert mschap.nt_password_hash(b"\xe9") == md4(b"\xe9\x00")
    long_a = b"p" * 256 + b"a"
    long_b = b"p" * 256 + b"b"
    assert mschap.nt_password_hash(long_a) == mschap.nt_password_hash(long_b)


def test_start_keys_mirror_between_the_sides():
    mk = os.urandom(32)
    assert mschap.asymmetric_start_key(mk, True, False) == mschap.asymmetric_start_key(mk, False, True)
    assert mschap.asymmetric_start_key(mk, False, False) == mschap.asymmetric_start_key(mk, True, True)
    assert mschap.asymmetric_start_key(mk, True, False) != mschap.asymmetric_start_key(mk, False, False)


@pytest.mark.parametrize("n,size", [(0, 32), (11, 32), (12, 48), (27, 48), (28, 64)])
def test_record_lengths(n, size):
    c = RecordCipher(os.urandom(36))
    assert RecordCipher.encrypted_length(n) == size
    assert len(c.encrypt(os.urandom(16), os.urandom(n))) == size


def test_record_padding_and_rejections():
    key = os.urandom(36)
    c = RecordCipher(key)
    iv = os.urandom(16)
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    dec = Cipher(algorithms.AES(key[:16]), modes.CBC(iv)).decryptor()
    plain = dec.update(c.encrypt(iv, b"")) + dec.finalize()
    assert plain[20:] == bytes([11]) * 12
    body = c.encrypt(iv, b"x" * 12)
    assert c.decrypt(iv, body) == b"x" * 12
    for bad in (b"", os.urandom(16), body[:-1]):
        assert c.decrypt(iv, bad) is None
    for i in range(len(body)):
        spoilt = bytearray(body)
        spoilt[i] ^= 0x80
        assert c.decrypt(iv, bytes(spoilt)) is None
    # Up to 256 padding bytes are accepted, as another writer may send them.
    assert c.decrypt(iv, c.encrypt(iv, b"y" * 12, pad_count=256)) == b"y" * 12
    assert c.decrypt(iv, c.encrypt(iv, b"y" * 12, flip_mac_byte=3)) is None


# RFC 7748, section 6.1.
ALICE_PRIV = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a"
ALICE_PUB = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"
BOB_PRIV = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb"
BOB_PUB = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"
SHARED = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742"


def test_curve_rfc7748_diffie_hellman():
    nine = (9).to_bytes(32, "little")
    assert curve.x25519(bytes.fromhex(ALICE_PRIV), nine).hex() == ALICE_PUB
    assert curve.x25519(bytes.fromhex(BOB_PRIV), nine).hex() == BOB_PUB
    assert curve.x25519(bytes.fromhex(ALICE_PRIV), bytes.fromhex(BOB_PUB)).hex() == SHARED
    assert curve.x25519(bytes.fromhex(BOB_PRIV), bytes.fromhex(ALICE_PUB)).hex() == SHARED
    # One iteration of the RFC's iterated test starts from k = u = 9.
    assert curve.x25519(nine, nine).hex() == \
        "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"


def test_curve_agrees_with_an_independent_x25519():
    for _ in range(4):
        a, b = os.urandom(32), os.urandom(32)
        ka = X25519PrivateKey.from_private_bytes(a)
        kb = X25519PrivateKey.from_private_bytes(b)
        pub_b = kb.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)
        assert curve.x25519(b, (9).to_bytes(32, "little")) == pub_b
        assert curve.x25519(a, pub_b) == ka.exchange(X25519PublicKey.from_public_bytes(pub_b))


def test_curve_points_and_edges():
    g = curve.lift_x(9, 0)
    assert g[1] % 2 == 0
    assert curve.encode(g) == bytes(31) + b"\x09\x00"
    assert curve.decode(curve.encode(g)) == g
    assert curve.mul(1, g) == g and curve.mul(0, g) is None
    assert curve.mul(curve.ORDER, g) is None
    assert curve.mul(8, g) == curve.add(curve.add(curve.add(g, g), curve.add(g, g)),
                                       curve.add(curve.add(g, g), curve.add(g, g)))
    assert curve.add(g, curve.neg(g)) is None
    assert curve.is_valid(g) and not curve.is_valid(None)
    assert curve.decode(bytes(32)) is None and curve.decode(bytes(34)) is None
    assert curve.decode(bytes(33)) is None  # u = 0
    # Parities other than 0 and 1 take the negative of the square root found.
    p = curve.mul(12345, g)
    pe = curve.encode(p)
    q = curve.decode(pe[:32] + b"\x05")
    assert q is not None and q[0] == p[0] and q in (p, curve.neg(p))
