"""The console service at (76,): a login starts a shell on a real pseudo-terminal of
the size asked, its output arrives as data messages, typed bytes reach it, a size
change reaches the terminal, Ctrl-D ends the shell and the client is told."""
from routerpeer import ids, m2
from routerpeer.testclient import connect_admin as connect

K_ID = ids.make_key(ids.U32, 0xFE0001)
K_DATA = ids.make_key(ids.RAW, 2)
LOGIN, CLOSE, DATA, SIZE = 0xa0065, 0xa0066, 0xa0067, 0xa0068


def output_until(c, text, cid):
    seen = b""
    while text.encode() not in seen:
        m = c.receive()
        if m.get(ids.K_CMD) == DATA:
            assert m[K_ID] == cid
            seen += bytes(m.get(K_DATA, b""))
        elif m.get(ids.K_CMD) == CLOSE:
            return seen, True
    return seen, False


def send(c, cmd, cid, **fields):
    m = m2.Message()
    m[K_ID] = cid
    for key, value in fields.items():
        m[int(key[1:], 16)] = value
    c.send(m, [76], reply=False, cmd=cmd)


def test_a_console_runs_its_shell_on_a_terminal_of_the_size_asked(peer):
    c = connect(peer)
    login = m2.Message()
    login.set(ids.U32, 5, 100).set(ids.U32, 6, 30).set(ids.STRING, 7, b"vt102")
    r = c.request([76], LOGIN, login)
    cid = r[K_ID]
    output_until(c, "] > ", cid)
    send(c, DATA, cid, k30000002=b"size\r", k08000003=10)
    seen, _ = output_until(c, "100x30", cid)
    send(c, SIZE, cid, k08000005=120, k08000006=40)
    send(c, DATA, cid, k30000002=b"size\r")
    output_until(c, "120x40", cid)
    send(c, DATA, cid, k30000002=b"\x04")
    _, closed = output_until(c, "never printed", cid)
    assert closed
    events = peer.control(cmd="events")["events"]
    assert [e["columns"] for e in events if e["event"] == "console_login"] == [100]
    inputs = [(e["length"], e["received"]) for e in events if e["event"] == "console_input"]
    assert inputs[0] == (5, 10)
    assert any(e["event"] == "console_ended" for e in events)


def test_backspace_erases_the_character_before_it(peer):
    c = connect(peer)
    login = m2.Message()
    login.set(ids.U32, 5, 80).set(ids.U32, 6, 24).set(ids.STRING, 7, b"vt102")
    cid = c.request([76], LOGIN, login)[K_ID]
    output_until(c, "] > ", cid)
    send(c, DATA, cid, k30000002=b"echo abX\x08c\r")
    seen, _ = output_until(c, "abc\r\n", cid)
    assert b"^H" not in seen

