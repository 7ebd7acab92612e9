"""The small router the peer pretends to be: account, login form and board facts."""
import os

from . import kex
from .primitives import sha256

DEFAULTS = {
    "user": "admin",
    "password": "",
    # "salted" or "mschap": which challenge the router sends.
    "form": "salted",
    # Salt of the stored verifier (hex); random per start unless given.
    "salt": None,
    # The MS-CHAPv2 form's proof: the "S=" text is put where {S} stands, inside
    # longer text as a real router may send it.
    "mschap_proof": "ok {S} M=welcome",
    # A wrong password: "proof" sends a proof that does not verify, "close"
    # closes the connection.
    "reject": "proof",
    # Board facts answered to the system-information request.
    "policy": 0xFFFFFFFF,
    "prefs": "",
    "arch": "arm64",
    "board": "HX-5009",
    "board_name": "HX-5009",
    "daughter": "none",
    "family": "hx",
    "has_pwd": True,
    "default_config": False,
    "features": [1, 2, 3],
    "qs_caps": 0,
    # Extra fields merged into the system-information reply (JSON message form).
    "sysinfo_extra": {},
    # False: a router from before the secure login. It never answers channel 6, and
    # a client that then opens the legacy session on channel 5 is served there.
    "secure_login": True,
    # Requests nobody handles: "error" answers ERROR_BRKPATH / ERROR_NOTIMP,
    # "ignore" answers nothing.
    "unhandled": "error",
    # Routers this one reaches as a ReLVO agent (routerpeer/relvo.py).
    "relvo_targets": [],
}


def _text_bytes(profile, name):
    """Profile texts go on the wire as UTF-8; NAME_hex gives exact bytes."""
    h = profile.get(name + "_hex")
    if h is not None:
        return bytes.fromhex(h)
    return (profile.get(name) or "").encode("utf-8")


class Profile:
    def __init__(self, **kw):
        self.data = dict(DEFAULTS)
        self._salt = os.urandom(kex.SALT_SIZE)
        self._secret = os.urandom(32)
        self.update(kw)

    def update(self, values):
        unknown = [k for k in values if k not in DEFAULTS and not k.endswith("_hex")
                   and k != "verifier"]
        if unknown:
            raise ValueError("unknown profile keys: %s" % ", ".join(sorted(unknown)))
        if values.get("form", "salted") not in ("salted", "mschap"):
            raise ValueError("form must be salted or mschap")
        self.data.update(values)
        if values.get("salt"):
            self._salt = bytes.fromhex(values["salt"])
            if len(self._salt) != kex.SALT_SIZE:
                raise ValueError("salt must be 16 bytes")

    def __getitem__(self, k):
        return self.data[k]

    @property
    def user(self):
        return _text_bytes(self.data, "user")

    @property
    def password(self):
        return _text_bytes(self.data, "password")

    def account(self, hello_name):
        """The stored account for the name of a first message, or None.
        The router knows the salted form's password only as its verifier."""
        name = kex.login_user_name(hello_name)
        if name != self.user:
            # A made-up account, the same for every attempt with that name, so
            # that the challenge does not show that the name is unknown.
            seed = sha256(self._secret, name)
            return {"unknown": True, "password": None, "salt": seed[:kex.SALT_SIZE],
                    "verifier": kex.password_point(sha256(seed))}
        if self.data.get("verifier"):
            verifier = bytes.fromhex(self.data["verifier"])
        else:
            verifier = kex.salted_verifier(name, self.password, self._salt)
        return {"password": self.password, "salt": self._salt, "verifier": verifier}

    def as_json(self):
        d = dict(self.data)
        d["salt"] = self._salt.hex()
        return d
