"""The peer's file service (channel 2 and the messages to (2, 2)) and its
crash-report listener, driven over a raw socket and routerpeer.testclient."""
import gzip
import socket
import struct
import time


from routerpeer import ids, m2
from routerpeer.framing import Deframer, frame
from routerpeer.testclient import TestClient


def fetch_request(name, offset):
    return name[:11].ljust(11, b"\0") + b"\0" + struct.pack(">HI", 0xFFED, offset)


def replies(sock, deframer, count):
    """count channel-2 messages: (status, announced length, data)."""
    out, cur = [], None
    sock.settimeout(3)
    while len(out) < count or cur is not None:
        for chbyte, ch, payload in deframer.feed(sock.recv(65536)):
            assert ch == 2
            if chbyte != 0xFF:
                if cur is not None:
                    out.append(cur)
                cur = [payload[11], struct.unpack(">H", payload[12:14])[0], payload[18:]]
            else:
                cur[2] += payload
        if cur is not None and len(cur[2]) >= cur[1] and cur[0] == 1:
            out.append(cur)
            cur = None
        elif cur is not None and cur[0] != 1:
            out.append(cur)
            cur = None
    return [tuple(x) for x in out]


def test_channel_fetch_serves_parts_until_an_empty_one(peer):
    data = bytes(range(256)) * 40
    assert peer.control(cmd="file", name="descr.json", hex=data.hex(), part=4000)["ok"]
    s = socket.create_connection(("127.0.0.1", peer.port))
    d = Deframer()
    got, offset = b"", 0
    while True:
        s.sendall(frame(2, fetch_request(b"descr.json", offset)))
        [(status, n, body)] = replies(s, d, 1)
        assert status == 1 and n == len(body)
        if n == 0:
            break
        got += body
        offset += n
    assert got == data
    s.close()


def test_channel_fetch_faults(peer):
    peer.control(cmd="file", name="f", hex=(b"x" * 100).hex())
    s = socket.create_connection(("127.0.0.1", peer.port))
    d = Deframer()
    peer.control(cmd="fault", name="file_error", code=9)
    s.sendall(frame(2, fetch_request(b"f", 0)))
    assert replies(s, d, 1) == [(2, 0, b"\x09")]
    s.sendall(frame(2, fetch_request(b"nothing", 0)))
    assert replies(s, d, 1)[0][0] == 2
    peer.control(cmd="fault", name="file_surplus", bytes=3)
    s.sendall(frame(2, fetch_request(b"f", 0)))
    (status, n, body), = replies(s, d, 1)
    assert (status, n, len(body)) == (1, 100, 103)
    s.close()


def test_reader_messages_open_read_close(peer):
    data = gzip.compress(b"hello router " * 5000)
    peer.control(cmd="file", name="skin.json.gz", hex=data.hex())
    c = TestClient("127.0.0.1", peer.port)
    assert c.login(b"admin", b"pw")[0]
    k_name = ids.make_key(ids.STRING, 1)
    r = c.request([2, 2], 7, m2.Message({k_name: b"skin.json.gz"}))
    fid = r[ids.make_key(ids.U32, 0xFE0001)]
    got = b""
    while True:
        r = c.request([2, 2], 4, m2.Message({ids.make_key(ids.U32, 0xFE0001): fid,
                                             ids.make_key(ids.U32, 2): 0x8000}))
        got += r[ids.make_key(ids.RAW, 3)]
        if r.get(ids.make_key(ids.BOOL, 4)):
            break
    assert got == data
    c.send(m2.Message({ids.make_key(ids.U32, 0xFE0001): fid}), [2, 2], reply=False, cmd=5)
    assert peer.events.wait(lambda e: e["event"] == "file_close" and e["known"], 0, 3)
    r = c.request([2, 2], 7, m2.Message({k_name: b"missing"}))
    assert r[ids.K_STATUS] == ids.STATUS_ERROR
    c.close()


def test_crash_listener_joins_the_report(peer):
    s = socket.create_connection(("127.0.0.1", peer.port))
    text = b"ACCESS VIOLATION EXCEPTION at address: " + b"x" * 300 + b"\n"
    s.sendall(bytes(256) + b"\x01\x00\x00" + frame(4, text) + frame(4, b"code:\n0f 0b \n") + b"\x01\xff\x00")
    ev = peer.events.wait(lambda e: e["event"] == "crash_report", 0, 3)
    assert ev and ev["text"].encode("latin-1") == text + b"code:\n0f 0b \n" and ev["pieces"] == 2
    s.close()


def test_transfer_writes_store_files_and_list_them_at_72(peer):
    peer.control(cmd="file_rows", rows=[])
    c = TestClient("127.0.0.1", peer.port)
    assert c.login(b"admin", b"pw")[0]
    k_id = ids.make_key(ids.U32, 0xFE0001)
    k_path = ids.make_key(ids.STRING, 1)
    c.send(m2.Message({k_path: b"dir"}), [2, 2], reply=False, cmd=6)
    data = bytes(range(256)) * 200
    r = c.request([2, 2], 1, m2.Message({k_path: b"dir/f.bin", ids.make_key(ids.U32, 2): len(data)}))
    fid = r[k_id]
    for off in range(0, len(data), 32168):
        chunk = data[off:off + 32168]
        r = c.request([2, 2], 2, m2.Message({k_id: fid, ids.make_key(ids.RAW, 3): chunk,
                                             ids.make_key(ids.BOOL, 4): off + len(chunk) >= len(data)}))
        assert r.get(ids.K_STATUS, ids.STATUS_OK) != ids.STATUS_ERROR
    got = peer.control(cmd="file_get", name="dir/f.bin")
    assert got["size"] == len(data)
    writes = peer.events.list("file_write")
    assert [w["length"] for w in writes] == [32168, len(data) - 32168]
    assert [w["last"] for w in writes] == [False, True]
    rows = peer.control(cmd="table_rows", path=[72])["rows"]
    folder = [r for r in rows if r["string:0x1"] == "dir"][0]
    f = [r for r in rows if r["string:0x1"] == "dir/f.bin"][0]
    assert folder["u32:0x3"] == 5 and f["u32:0x4"] == folder["u32:STD_ID"] and f["string:0x5"] == "f.bin"
    # Read back through open-for-reading (3); a write id closed early is dropped unstored.
    r = c.request([2, 2], 3, m2.Message({k_path: b"dir/f.bin"}))
    rid = r[k_id]
    r = c.request([2, 2], 4, m2.Message({k_id: rid, ids.make_key(ids.U32, 2): 32168}))
    assert r[ids.make_key(ids.RAW, 3)] == data[:32168]
    r = c.request([2, 2], 1, m2.Message({k_path: b"gone.bin", ids.make_key(ids.U32, 2): 5}))
    c.send(m2.Message({k_id: r[k_id]}), [2, 2], reply=False, cmd=5)
    assert peer.events.wait(lambda e: e["event"] == "file_close" and e["writing"], 0, 3)
    assert peer.control(cmd="file_get", name="gone.bin")["found"] is False
    c.close()
