"""The peer as a whole: login, records, handlers, faults and the control channel,
driven by the client side of routerpeer.testclient."""
import json
import os
import subprocess
import threading
import time

import pytest

from routerpeer import ids, jsonform, m2
from routerpeer.control import Controller
from routerpeer.server import Peer
from routerpeer.testclient import TestClient, ClientError

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"
ENV = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")


@pytest.fixture
def peer():
    p = Peer(profile={"user": "admin", "password": "pw"})
    ctl = Controller(p)

    def control(**req):
        out = json.loads(ctl.handle_line(json.dumps(req)))
        return out

    p.control = control
    yield p
    p.close()


def connect(peer, user=b"admin", password=b"pw", login=True):
    c = TestClient("127.0.0.1", peer.port, timeout=3.0)
    if login:
        ok, _ = c.login(user, password)
        assert ok
    return c


def violations(peer):
    return [e["text"] for e in peer.events.list("violation")]


@pytest.mark.parametrize("form,clen", [("salted", 49), ("mschap", 33)])
def test_login_and_what_login_needs(peer, form, clen):
    peer.control(cmd="profile", form=form, board_name="HX-77", features=[7], qs_caps=3)
    c = TestClient("127.0.0.1", peer.port)
    ok, n = c.login(b"admin", b"pw")
    assert ok and n == clen
    info = jsonform.from_message(c.request([13, 4], 7))
    assert info["string:0x15"] == "HX-77"
    assert info["message:0x28"] == {"u32[]:0x6d": [7]}
    assert info["u32[]:SYS_TO"] == [0, 1] and info["u32:SYS_TYPE"] == 2
    assert jsonform.from_message(c.request([120], 5))["u32:0x1"] == 3
    assert c.request([1], ids.COMMANDS["CMD_NOOP"]).get(ids.K_STATUS) is None
    c.close()
    logins = peer.events.list("login")
    assert logins[0]["ok"] and logins[0]["form"] == form and logins[0]["user"] == "admin"
    msgs = peer.control(cmd="received")["messages"]
    assert [m["fields"]["u32:SYS_CMD"] for m in msgs] == [7, 5, ids.COMMANDS["CMD_NOOP"]]
    assert msgs[0]["fields"]["string[]:0xff001c"] == ["ruvelo-3.42"]
    assert violations(peer) == []


@pytest.mark.parametrize("form", ["salted", "mschap"])
def test_wrong_password_gets_a_proof_that_fails(peer, form):
    peer.control(cmd="profile", form=form)
    c = TestClient("127.0.0.1", peer.port)
    ok, _ = c.login(b"admin", b"nope")
    assert not ok
    assert not peer.events.list("login")[0]["ok"]


def test_unknown_user_gets_a_stable_challenge_and_is_rejected(peer):
    salts = []
    for _ in range(2):
        c = TestClient("127.0.0.1", peer.port)
        assert not c.login(b"nobody", b"pw")[0]
        salts.append(peer.events.list("challenge")[-1]["hex"][66:])
        c.close()
    assert salts[0] == salts[1] != peer.profile.as_json()["salt"]
    assert [e["ok"] for e in peer.events.list("login")] == [False, False]


@pytest.mark.parametrize("length", [221, 300])
def test_long_user_names_span_chunks(peer, length):
    # 221 bytes make a first message of exactly one full chunk: nothing marks
    # its end but the quiet line that follows.
    name = "u" * length
    peer.control(cmd="profile", user=name)
    c = TestClient("127.0.0.1", peer.port)
    assert c.login(name.encode(), b"pw")[0]
    assert peer.events.list("hello")[0]["length"] == length + 34


def test_wait_matches_fields_by_name(peer):
    c = connect(peer)
    c.send(jsonform.to_message({"u32:STD_ID": 9, "string:0x15": "x"}), [20, 1],
           cmd=ids.COMMANDS["CMD_GETALL"], reply=False)
    w = peer.control(cmd="wait", path=[20, 1], cmd_value="CMD_GETALL",
                     match={"SYS_CMD": "CMD_GETALL", "u32:0xfe0001": 9, "0x20000015": "x"},
                     pick="fields.u32[]:SYS_FROM.1", timeout_ms=2000)
    assert w["ok"] and w["value"] == 1
    assert not peer.control(cmd="wait", path=[20, 1], match={"STD_ID": 8}, timeout_ms=0)["ok"]
    assert peer.control(cmd="wait", path=[20, 2], absent=True, timeout_ms=0)["ok"]


def test_registered_handlers_errors_and_sequences(peer):
    r = peer.control(cmd="register", path=[20, 1], cmd_value="CMD_GETALL",
                     answers=[{"fields": {"u32:STD_GETALLID": 5}},
                              {"error": "ERROR_BUSY", "errstr": "later"}])
    assert r["ok"]
    c = connect(peer)
    first = c.request([20, 1], ids.COMMANDS["CMD_GETALL"])
    assert first[ids.make_key(ids.U32, 0xFE0003)] == 5
    second = c.request([20, 1], ids.COMMANDS["CMD_GETALL"])
    assert (second[ids.K_STATUS], second[ids.K_ERRNO], second[ids.K_ERRSTR]) == \
        (2, ids.ERRORS["ERROR_BUSY"], b"later")
    # Unknown paths and commands get error replies.
    assert c.request([99], 1)[ids.K_ERRNO] == ids.ERRORS["ERROR_BRKPATH"]
    assert c.request([13, 4], 99)[ids.K_ERRNO] == ids.ERRORS["ERROR_NOTIMP"]
    # A registration overrides a built-in one.
    peer.control(cmd="register", path=[13, 4], cmd_value=7, reply={"string:0x15": "other"})
    assert c.request([13, 4], 7)[0x20000015] == b"other"


def test_push_notification_and_wait(peer):
    c = connect(peer)
    c.send(m2.Message(), [30], cmd=ids.COMMANDS["CMD_SUBSCRIBE"], reply=False)
    w = peer.control(cmd="wait", event="message", path=[30], cmd_value="CMD_SUBSCRIBE",
                     timeout_ms=3000)
    assert w["ok"] and w["event"]["fields"]["u32[]:SYS_FROM"] == [0, 1]
    r = peer.control(cmd="push", message={"SYS_TO": [0, 1], "SYS_CMD": "CMD_NOTIFY",
                                          "u32:STD_ID": 4})
    assert r["ok"]
    n = c.receive()
    assert n[ids.K_CMD] == ids.COMMANDS["CMD_NOTIFY"] and n[ids.make_key(ids.U32, 0xFE0001)] == 4
    assert not peer.control(cmd="wait", event="message", path=[31], timeout_ms=100)["ok"]


def test_records_split_padded_and_legacy_reach_the_client(peer):
    c = connect(peer)
    peer.control(cmd="fault", name="split", at=[18, 40], continuation=False)
    assert c.request([13, 4], 7)[ids.K_TYPE] == 2
    peer.control(cmd="fault", name="chunk_size", count=0, size=18)
    assert c.request([120], 5)[ids.K_TYPE] == 2
    # A record start of 17 bytes or fewer is garbage to the client.
    peer.control(cmd="clear_faults", name="chunk_size")
    peer.control(cmd="fault", name="chunk_size", count=0, size=17)
    with pytest.raises(ClientError, match="received garbage"):
        c.request([120], 5)
    peer.control(cmd="clear_faults")
    c = connect(peer)
    # The legacy form has no one-element array: such a reply is not sent.
    peer.control(cmd="register", path=[40], reply={"SYS_ERRSTR": "old"}, form="legacy")
    c.send(m2.Message(), [40], cmd=1)
    assert peer.control(cmd="wait", event="unsendable", timeout_ms=2000)["ok"]
    peer.control(cmd="register", path=[40], reply={"SYS_ERRSTR": "old", "SYS_FROM": [40, 0]},
                 form="legacy")
    assert c.request([40], 1)[ids.K_ERRSTR] == b"old"
    assert peer.events.list("sent")[-1]["form"] == "legacy"


def test_long_padding_and_long_forms_are_read_by_the_client(peer):
    c = connect(peer)
    peer.control(cmd="fault", name="padding", size=256)
    assert c.request([120], 5)[ids.K_TYPE] == 2
    peer.control(cmd="fault", name="long_forms")
    assert c.request([120], 5)[ids.K_TYPE] == 2


@pytest.mark.parametrize("fault,params,error", [
    ("flip_mac", {}, "decryption failed"),
    ("flip_body", {"byte": 40}, "decryption failed"),
    ("garbage_record", {"size": 10}, "received garbage"),
])
def test_spoilt_records_are_refused_by_the_client(peer, fault, params, error):
    c = connect(peer)
    peer.control(cmd="fault", name=fault, **params)
    with pytest.raises(ClientError, match=error):
        c.request([120], 5)


def test_drop_mid_record_and_silence(peer):
    c = connect(peer)
    peer.control(cmd="fault", name="drop_mid_record", at=30)
    with pytest.raises((ClientError, OSError)):
        c.request([120], 5)
    w = peer.control(cmd="wait", event="closed", timeout_ms=2000)
    assert w["event"]["reason"] == "fault drop_mid_record"
    c = connect(peer)
    peer.control(cmd="fault", name="silence", count=0)
    c.send(m2.Message(), [1], cmd=ids.COMMANDS["CMD_NOOP"])
    c.sock.settimeout(0.5)
    with pytest.raises(OSError):
        c.receive()
    assert peer.events.list("withheld")


@pytest.mark.parametrize("size", [32, 34, 48, 50])
def test_wrongly_sized_challenges(peer, size):
    peer.control(cmd="fault", name="challenge_size", size=size)
    c = TestClient("127.0.0.1", peer.port)
    with pytest.raises(ClientError, match="bogus challenge of %d" % size):
        c.login(b"admin", b"pw")


@pytest.mark.parametrize("kind", ["order8", "nonsquare"])
def test_invalid_challenge_points(peer, kind):
    peer.control(cmd="profile", form="mschap")
    peer.control(cmd="fault", name="challenge_point", kind=kind)
    c = TestClient("127.0.0.1", peer.port)
    with pytest.raises(ClientError, match="bogus challenge of 33"):
        c.login(b"admin", b"pw")


def test_late_challenge_and_bad_proofs(peer):
    peer.control(cmd="fault", name="challenge_delay", ms=600)
    c = TestClient("127.0.0.1", peer.port)
    assert c.login(b"admin", b"pw")[0]
    # Held until released: nothing comes before.
    peer.control(cmd="fault", name="challenge_hold")
    c = TestClient("127.0.0.1", peer.port)
    released = []

    def release():
        # Once the challenge is held: the client's first message may take a while.
        deadline = time.monotonic() + 5
        while not released and time.monotonic() < deadline:
            released.extend([1] * peer.control(cmd="release")["released"])
            time.sleep(0.01)

    t = threading.Thread(target=release)
    t.start()
    assert c.login(b"admin", b"pw")[0]
    t.join()
    assert released == [1]
    for form, kind in (("mschap", "digit"), ("mschap", "lowercase"), ("salted", "short"),
                       ("salted", "long")):
        peer.control(cmd="profile", form=form)
        peer.control(cmd="fault", name="bad_proof", kind=kind)
        c = TestClient("127.0.0.1", peer.port)
        assert not c.login(b"admin", b"pw")[0], (form, kind)


def test_protocol_violations_are_recorded(peer):
    c = connect(peer)
    # No client tag, and a record cut into a continuation-first chunk.
    plain = m2.flatten(jsonform.to_message({"SYS_TO": [1], "SYS_CMD": 0xFE0000}))
    c.send_raw_message(plain)
    peer.control(cmd="wait", event="message", path=[1], timeout_ms=2000)
    assert "message without client tag" in violations(peer)
    c.sock.sendall(bytes([3, 6]) + b"\0\0\0")  # a record start that never completes...
    c.sock.sendall(bytes([20, 0xFF]) + os.urandom(20))  # ...and fails its MAC
    w = peer.control(cmd="wait", event="closed", timeout_ms=2000)
    assert w["ok"] and w["event"]["reason"] == "decryption failed"


def test_control_errors_and_reset(peer):
    assert not peer.control(cmd="nonsense")["ok"]
    assert not peer.control(cmd="register", path=[1], reply={"bogus:1": 2})["ok"]
    assert not peer.control(cmd="fault", name="no-such-fault")["ok"]
    assert not peer.control(cmd="profile", form="other")["ok"]
    assert peer.control(cmd="ping", tag=7) == {"ok": True, "port": peer.port, "tag": 7}
    peer.control(cmd="register", path=[5], reply={})
    peer.control(cmd="reset")
    assert all(h["builtin"] for h in peer.control(cmd="handlers")["handlers"])


def test_stdio_control_in_a_subprocess():
    p = subprocess.Popen([PY, os.path.join(HERE, "peer.py"), "--control", "stdio", "--quiet",
                          "--user", "admin", "--password", "pw", "--form", "mschap"],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=ENV)
    try:
        port = json.loads(p.stdout.readline())["port"]

        def ctl(**req):
            p.stdin.write(json.dumps(req) + "\n")
            p.stdin.flush()
            return json.loads(p.stdout.readline())

        assert ctl(cmd="register", path=[7, 7], cmd_value=1, reply={"string:0x1": "hi"})["ok"]
        c = TestClient("127.0.0.1", port)
        assert c.login(b"admin", b"pw") == (True, 33)
        assert c.request([7, 7], 1)[0x20000001] == b"hi"
        got = ctl(cmd="received")["messages"]
        assert got[-1]["fields"]["u32[]:SYS_TO"] == [7, 7]
        assert ctl(cmd="quit")["ok"]
        assert p.wait(5) == 0
    finally:
        p.kill()


def test_standalone_router_with_the_client_script():
    """The demo router and the client-side script, both login forms."""
    for form in ("salted", "mschap"):
        p = subprocess.Popen([PY, os.path.join(HERE, "peer.py"), "--user", "admin", "--password",
                              "s3cret", "--form", form, "--quiet"],
                             stdout=subprocess.PIPE, text=True, env=ENV)
        try:
            line = p.stdout.readline()
            port = int(line.split("127.0.0.1:")[1].split(",")[0])
            out = subprocess.run([PY, os.path.join(HERE, "client.py"), "127.0.0.1:%d" % port,
                                  "--user", "admin", "--password", "s3cret"],
                                 capture_output=True, text=True, env=ENV, timeout=30)
            assert out.returncode == 0, out.stdout + out.stderr
            assert "login ok (%s form)" % form in out.stdout
            assert '"string:0x15": "HX-5009"' in out.stdout
        finally:
            p.terminate()
            p.wait(5)


def test_exec_mode_passes_the_ports():
    script = ("import os,socket,json;h,p=os.environ['RUVELO_PEER_CONTROL'].split(':');"
              "s=socket.create_connection((h,int(p)));f=s.makefile('rw');"
              "f.write(json.dumps({'cmd':'ping'})+'\\n');f.flush();"
              "r=json.loads(f.readline());"
              "raise SystemExit(0 if r['port']==int(os.environ['RUVELO_PEER_PORT']) else 3)")
    rc = subprocess.call([PY, os.path.join(HERE, "peer.py"), "--quiet", "--exec", "--",
                          PY, "-c", script], env=ENV, stdout=subprocess.DEVNULL, timeout=30)
    assert rc == 0
