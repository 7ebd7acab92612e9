"""MS-CHAPv2 challenge response and authenticator response (RFC 2759) and the
MPPE asymmetric start keys (RFC 3079), as the login exchange uses them."""
from .primitives import md4, des_encrypt, sha1

MAGIC1 = b"Magic server to client signing constant"
MAGIC2 = b"Pad to make it do more than one iteration"
KEY_MAGIC2 = (b"On the client side, this is the send key; "
              b"on the server side, it is the receive key.")
KEY_MAGIC3 = (b"On the client side, this is the receive key; "
              b"on the server side, it is the send key.")
SHS_PAD1 = b"\x00" * 40
SHS_PAD2 = b"\xf2" * 40


def challenge_hash(peer_challenge, authenticator_challenge, user):
    return sha1(peer_challenge, authenticator_challenge, user)[:8]


def nt_password_hash(password):
    """Each password byte widened with a zero byte (no character-set
    conversion), at most 256 characters."""
    wide = b"".join(bytes([b, 0]) for b in bytes(password))[:512]
    return md4(wide)


def _des_key(seven):
    bits = int.from_bytes(seven, "big")
    return bytes(((bits >> (49 - 7 * i)) & 0x7F) << 1 for i in range(8))


def challenge_response(challenge8, password_hash16):
    z = password_hash16 + b"\0" * 5
    return b"".join(des_encrypt(_des_key(z[7 * i:7 * i + 7]), challenge8) for i in range(3))


def generate_nt_response(authenticator_challenge, peer_challenge, user, password):
    """-> (challenge, password_hash_hash, nt_response)."""
    ch = challenge_hash(peer_challenge, authenticator_challenge, user)
    ph = nt_password_hash(password)
    return ch, md4(ph), challenge_response(ch, ph)


def authenticator_response(password_hash_hash, nt_response, challenge):
    d = sha1(password_hash_hash, nt_response, MAGIC1)
    d = sha1(d, challenge, MAGIC2)
    return b"S=" + d.hex().upper().encode()


def asymmetric_start_key(master_key, is_send, is_server):
    s = KEY_MAGIC2 if is_send != is_server else KEY_MAGIC3
    return sha1(master_key, SHS_PAD1, s, SHS_PAD2)[:16]
