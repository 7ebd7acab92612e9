"""The message byte forms, checked against the published byte tables."""
import pytest

from routerpeer import ids, jsonform, m2
from routerpeer.ids import K_TO, K_REQID, K_REPLYEXP, K_ERRSTR


def H(s):
    return bytes.fromhex(s.replace(" ", ""))


def one(key, value):
    m = m2.Message()
    m[key] = value
    return m2.flatten(m)


@pytest.mark.parametrize("key,value,wire", [
    (K_REQID, 7, "4D32 06 00 FF 09 07"),
    (K_REQID, 255, "4D32 06 00 FF 09 FF"),
    (K_REQID, 256, "4D32 06 00 FF 08 00 01 00 00"),
    (K_REPLYEXP, True, "4D32 05 00 FF 01"),
    (K_REPLYEXP, False, "4D32 05 00 FF 00"),
    (K_ERRSTR, b"abc", "4D32 09 00 FF 21 03 61 62 63"),
    (K_TO, [0, 5], "4D32 01 00 FF 88 02 00 00 00 00 00 05 00 00 00"),
])
def test_single_field_bytes(key, value, wire):
    assert one(key, value) == H(wire)
    back, err = m2.parse(H(wire))
    assert err is None and back == {key: value}


def test_empty_message_and_long_string():
    assert m2.flatten(m2.Message()) == H("4D32")
    text = bytes(range(256)) + bytes(44)
    assert one(K_ERRSTR, text) == H("4D32 09 00 FF 20 2C 01") + text
    assert one(K_ERRSTR, b"x" * 255)[6] == 255
    assert one(K_ERRSTR, b"x" * 256)[2:8] == H("09 00 FF 20 00 01")


def test_routing_arrays_come_first():
    m = m2.Message()
    m[K_REQID] = 1
    m[ids.K_FROM] = [0, 3]
    m[ids.make_key(ids.U32 | ids.ARRAY, 0x6D)] = [9]
    m[K_TO] = [13, 4]
    flat = m2.flatten(m)
    assert flat[2:6] == H("01 00 FF 88") and flat[16:20] == H("02 00 FF 88")


def test_a_claimed_array_count_replaces_the_true_one():
    values = ids.make_key(ids.U64 | ids.ARRAY, 2)
    m = m2.Message()
    m[values] = [5, 6]
    m[K_REQID] = 1
    flat = m2.flatten(m, claims={values: 0xFFFF})
    # The count says 65535; the two elements and the fields after them follow as they are.
    assert flat[2:8] == H("02 00 00 90 FF FF")
    assert flat[8:24] == H("0500000000000000 0600000000000000")
    assert flat[24:] == one(K_REQID, 1)[2:]
    _, err = m2.parse(flat)
    assert err is not None


@pytest.mark.parametrize("data,ok", [
    ("", True),
    ("4D", False),
    ("3412", False),
    ("4D32 06 00 FF 09 07 00", False),        # 1 stray byte
    ("4D32 06 00 FF 09 07 00 00 00", False),  # 3 stray bytes
    ("4D32 01 00 00 38", False),              # tag 0x38 is no type
    ("4D32 09 00 FF 21 05 61", False),        # string cut short
    ("0000", True),                           # legacy, no records
])
def test_parse_results(data, ok):
    _, err = m2.parse(H(data))
    assert (err is None) == ok


def test_every_type_round_trips_in_both_m2_forms():
    msg = jsonform.to_message({
        "bool:0x1": True, "bool:0x2": False, "u32:0x3": 300, "u64:0x4": 1 << 40,
        "addr6:0x5": "10.0.0.1", "string:0x6": "name", "raw:0x7": "00ff",
        "message:0x8": {"u32:0x1": 1},
        "bool[]:0x9": [True, False], "u32[]:0xa": [1, 2], "u64[]:0xb": [3],
        "addr6[]:0xc": ["::1"], "string[]:0xd": ["a", ""], "raw[]:0xe": ["01"],
        "message[]:0xf": [{}, {"string:0x1": "x"}],
    })
    for short in (True, False):
        back, err = m2.parse(m2.flatten(msg, short_forms=short))
        assert err is None and back == msg


def test_bool_array_reads_any_nonzero_as_true():
    back, err = m2.parse(H("4D32 01 00 00 80 03 00 00 02 FF"))
    assert err is None and back[ids.make_key(0x80, 1)] == [False, True, True]


def test_legacy_records_as_described():
    # One string record of length 4 "abc\0", then a string array with one
    # element... that the count of 2 makes an array of two.
    single = H("0100 03 01000000 0100 0000 0400 61626300")
    msg, err = m2.parse(single)
    assert err is None and msg == {ids.make_key(ids.STRING, 1): b"abc"}
    arr = H("0100 03 01000000 0200 0000 0400 61626300 0100 7A")
    msg, err = m2.parse(arr)
    assert err is None and msg == {ids.make_key(ids.STRING | ids.ARRAY, 1): [b"abc\0", b"z"]}
    # A count of 2 with only one record fails on the missing head.
    _, err = m2.parse(H("0200 02 07000003 0100 0000 05000000"))
    assert err is not None


def test_legacy_writer_round_trips_through_reader():
    msg = jsonform.to_message({
        "SYS_TO": [0, 1], "SYS_TYPE": 2, "SYS_ERRSTR": "boom", "bool:0xfe0002": True,
        "raw:0xfd0003": "0102", "message:0x4": {"u32:0x1": 9}, "string[]:0x5": ["a", "bc"],
    })
    flat = m2.flatten_legacy(msg)
    assert flat[:2] == H("0700")
    back, err = m2.parse(flat)
    assert err is None and back == msg
    # Namespace code 3 and the number in the id of SYS_TYPE's record.
    assert H("02 03000003 0100") in flat


def test_legacy_writer_refuses_what_has_no_form():
    for fields in ({"u64:0x1": 1}, {"u32:0x060001": 1}, {"u32[]:0x1": [5]}):
        with pytest.raises(m2.FormError):
            m2.flatten_legacy(jsonform.to_message(fields))


def test_json_form_names_and_round_trip():
    msg = jsonform.to_message({"SYS_CMD": "CMD_GETALL", "u32:SYS_ERRNO": "ERROR_TIMEOUT",
                               "0x20000015": "board"})
    assert msg == {0x08FF0007: 0xFE0004, 0x08FF0008: 0xFE000D, 0x20000015: b"board"}
    out = jsonform.from_message(msg)
    assert out == {"u32:SYS_CMD": 0xFE0004, "u32:SYS_ERRNO": 0xFE000D, "string:0x15": "board"}
    assert jsonform.to_message(out) == msg
