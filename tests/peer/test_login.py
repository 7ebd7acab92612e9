"""The login exchange: the peer's router side against a client side written
from the client's description."""
import os

import pytest

from routerpeer import curve, kex
from routerpeer.session import _bad_point

SALT = bytes(range(16))


def account(user=b"admin", password=b"secret"):
    return {"password": password, "salt": SALT,
            "verifier": kex.salted_verifier(user, password, SALT)}


def run(form, user=b"admin", password=b"secret", acct=None, template=b"{S}"):
    c = kex.ClientExchange(user, password)
    r = kex.RouterExchange(form, c.hello(), account() if acct is None else acct,
                           proof_template=template)
    ch = r.challenge()
    ans = c.answer(ch)
    ok, proof = r.check(ans)
    return c, r, ch, ans, ok, proof


@pytest.mark.parametrize("form,clen,alen", [("mschap", 33, 24), ("salted", 49, 32)])
def test_both_forms_agree_on_keys(form, clen, alen):
    c, r, ch, ans, ok, proof = run(form)
    assert (len(ch), len(ans), ok) == (clen, alen, True)
    assert c.verify(proof)
    assert c.shared_key == r.shared_key
    send, recv = c.key_blocks()
    assert r.key_blocks() == (recv, send)
    assert len(send) == 36 and send != recv


def test_hello_layout_and_plus_names():
    c = kex.ClientExchange(b"admin", b"x")
    assert len(c.hello()) == 39 and c.hello()[5] == 0
    # The whole name travels; the hashes use the part before '+'.
    for form in ("mschap", "salted"):
        c, r, _, _, ok, proof = run(form, user=b"admin+ct80w")
        assert ok and c.verify(proof) and r.name == b"admin+ct80w"


@pytest.mark.parametrize("form", ["mschap", "salted"])
def test_wrong_password_or_unknown_user_is_rejected(form):
    assert not run(form, password=b"wrong")[4]
    # The router's password is empty, the client's is not.
    assert not run(form, acct=account(password=b""))[4]
    c = kex.ClientExchange(b"nobody", b"secret")
    r = kex.RouterExchange(form, c.hello(), None)
    ok, _ = r.check(c.answer(r.challenge()))
    assert not ok


def test_mschap_proof_is_found_inside_longer_text_only_exactly():
    c, r, _, _, ok, proof = run("mschap", template=b"ok {S} M=welcome")
    assert ok and proof.startswith(b"ok S=") and c.verify(proof)
    s = proof[3:45]
    assert c.verify(b"junk" + s)
    changed = s[:5] + (b"0" if s[5:6] != b"0" else b"1") + s[6:]
    assert not c.verify(changed)
    assert not c.verify(b"S=" + s[2:].lower())


def test_salted_proof_must_be_exactly_32_bytes():
    c, r, _, _, ok, proof = run("salted")
    assert ok and c.verify(proof)
    assert not c.verify(proof[:31]) and not c.verify(proof + b"\0")


@pytest.mark.parametrize("size", [32, 34, 48, 50, 0])
def test_challenges_of_other_sizes_get_no_answer(size):
    c = kex.ClientExchange(b"admin", b"x")
    assert c.answer(os.urandom(size)) == b""
    assert c.shared_key == b"" and c.expected_proof == b""


@pytest.mark.parametrize("kind", ["zero", "nonsquare", "order2", "order4", "order8"])
def test_invalid_router_points_get_no_answer(kind):
    bad = _bad_point(kind)
    c = kex.ClientExchange(b"admin", b"x")
    assert c.answer(bad) == b""
    assert c.answer(bad + SALT) == b""
    if kind.startswith("order"):
        assert curve.decode(bad) is None or curve.mul(8, curve.decode(bad)) is None


def test_same_random_bytes_give_same_exchange():
    rnd = os.urandom(32)
    a, b = kex.ClientExchange(b"u", b"p", rnd), kex.ClientExchange(b"u", b"p", rnd)
    r = kex.RouterExchange("salted", a.hello(), account(b"u", b"p"))
    ch = r.challenge()
    assert a.answer(ch) == b.answer(ch)
    assert (a.shared_key, a.expected_proof) == (b.shared_key, b.expected_proof)


def test_router_refuses_a_malformed_first_message_or_point():
    with pytest.raises(kex.LoginFailed):
        kex.RouterExchange("salted", b"admin\0" + bytes(32), account())
    with pytest.raises(kex.LoginFailed):
        kex.RouterExchange("salted", b"admin\0" + _bad_point("order8"), account())
