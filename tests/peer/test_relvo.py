"""The router as a ReLVO agent: command 2001 at (2,) relays to a target of the
profile by its MAC address and login; requests under [2, relay id] are the
target's and come back along the relayed path; unknown targets, wrong logins
and unknown relay ids are refused; other services under (2, ...) stay theirs."""
from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

K_ID = ids.make_key(ids.U32, 0xFE0001)
K_MAC = ids.make_key(ids.RAW, 4)
K_LOGGED_IN = ids.make_key(ids.BOOL, 6)
K_LOGIN = ids.make_key(ids.STRING, 7)
K_PASSWORD = ids.make_key(ids.STRING, 8)
K_BOARD_NAME = ids.make_key(ids.STRING, 0x15)
TARGET = {"mac": "02:00:5E:10:00:33", "user": "ops", "password": "far", "board_name": "HX-FAR"}


def relay_request(mac, login, password):
    m = m2.Message()
    m[K_MAC] = bytes.fromhex(mac.replace(":", ""))
    m[K_LOGGED_IN] = True
    m[K_LOGIN] = login.encode()
    m[K_PASSWORD] = password.encode()
    return m


def test_relays_to_the_target_and_answers_as_it(peer):
    peer.control(cmd="profile", relvo_targets=[TARGET])
    c = connect(peer)
    r = c.request([2], 2001, relay_request(TARGET["mac"], "ops", "far"))
    assert ids.K_STATUS not in r or r[ids.K_STATUS] != ids.STATUS_ERROR
    relay = r[K_ID]
    assert r[K_LOGGED_IN] is True
    info = c.request([2, relay, 13, 4], 7, m2.Message())
    assert info[K_BOARD_NAME] == b"HX-FAR"
    assert info.frm[:2] == [2, relay]
    events = peer.control(cmd="events", event="relvo")["events"]
    assert [e["action"] for e in events] == ["connect", "relayed"]
    assert events[0]["login"] == "ops" and events[0]["mac"] == "02005e100033"


def test_refuses_unknown_targets_wrong_logins_and_unknown_relays(peer):
    peer.control(cmd="profile", relvo_targets=[TARGET])
    c = connect(peer)
    unknown = c.request([2], 2001, relay_request("02:00:5E:10:00:44", "ops", "far"))
    assert unknown[ids.K_ERRNO] == ids.ERRORS["ERROR_FAILED"]
    wrong = c.request([2], 2001, relay_request(TARGET["mac"], "ops", "nope"))
    assert wrong[ids.K_ERRNO] == ids.ERRORS["ERROR_NOTALLOWED"]
    stray = c.request([2, 999, 13, 4], 7, m2.Message())
    assert stray[ids.K_ERRNO] == ids.ERRORS["ERROR_BRKPATH"]
    assert [e["reason"] for e in peer.control(cmd="events", event="relvo")["events"]] == ["unknown", "login"]
