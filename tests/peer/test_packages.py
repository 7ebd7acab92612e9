"""The descriptor package set the peer serves through its file service: the
index built from a folder, the gzip service files, icon sheets and skins, and
what tests change (a corrupted file, a changed package, an extra entry)."""
import gzip
import os
import re
import subprocess
import sys
import zlib

import pytest

from routerpeer import files, packages

HERE = os.path.dirname(os.path.abspath(__file__))


@pytest.fixture
def package_dir(tmp_path):
    (tmp_path / "version").write_text("7.1\n")
    (tmp_path / "halvnix.jg").write_text("[{name:'System',title:'System'}]")
    (tmp_path / "ip.jg").write_text("[{name:'Addresses',group:'IP',title:'Address List'}]")
    (tmp_path / "icons.png").write_bytes(b"\x89PNG-sheet")
    (tmp_path / "skins").mkdir()
    (tmp_path / "skins" / "demo.json").write_text("{IP:{name:'Addressing'}}")
    return tmp_path


def served(peer, name):
    data, _ = files.store(peer).content(name.encode("latin-1"), peer.faults)
    return data


def index_entries(text):
    pattern = r"\{name:'([^']*)',version:'([^']*)',size:(\d+),crc:(\d+)\},"
    return [(n, v, int(s), int(c)) for n, v, s, c in re.findall(pattern, text)]


def test_the_index_lists_the_main_file_first_and_every_package_as_served(peer, package_dir):
    packages.load(peer, str(package_dir))
    index = served(peer, "list").decode()
    assert all(line.endswith("},") for line in index.strip().split("\n"))
    entries = index_entries(index)
    assert [e[0] for e in entries] == ["halvnix.jg", "ip.jg", "icons.png"]
    assert {e[1] for e in entries} == {"7.1"}
    for name, _, size, crc in entries:
        plain = (package_dir / name).read_bytes()
        assert crc == zlib.crc32(plain)
        if name.endswith(".png"):
            assert served(peer, name) == plain
            assert size == len(plain)
        else:
            gz = served(peer, name + ".gz")
            assert gzip.decompress(gz) == plain
            assert size == len(gz)
            assert served(peer, name) == gz  # the channel-2 fetcher's name
    assert served(peer, "skins/demo.json") == b"{IP:{name:'Addressing'}}"


def test_tests_corrupt_change_and_add_packages_and_a_reset_serves_the_set_again(peer, package_dir):
    packages.load(peer, str(package_dir))
    before = index_entries(served(peer, "list").decode())
    r = peer.control(cmd="package_corrupt", name="ip.jg")
    assert r["ok"], r
    with pytest.raises((OSError, EOFError, zlib.error)):
        gzip.decompress(served(peer, "ip.jg.gz"))
    assert index_entries(served(peer, "list").decode()) == before

    r = peer.control(cmd="package_change", name="ip.jg", text="[{name:'Routes'}]")
    assert r["ok"], r
    after = index_entries(served(peer, "list").decode())
    assert after[1][0] == "ip.jg" and after[1][3] != before[1][3]
    assert after[0] == before[0]
    assert gzip.decompress(served(peer, "ip.jg.gz")) == b"[{name:'Routes'}]"

    r = peer.control(cmd="package_add", name="../evil.jg", text="[]", entry={"size": 99})
    assert r["ok"], r
    last = index_entries(served(peer, "list").decode())[-1]
    assert last[0] == "../evil.jg" and last[2] == 99
    assert served(peer, "../evil.jg.gz") is not None

    assert peer.control(cmd="package_corrupt", name="absent.jg")["ok"] is False
    peer.control(cmd="reset")
    assert index_entries(served(peer, "list").decode()) == before
    assert gzip.decompress(served(peer, "ip.jg.gz")) == (package_dir / "ip.jg").read_bytes()


def test_the_command_line_option_serves_the_set(package_dir):
    # The peer with --packages, driven over its standard input.
    p = subprocess.Popen([sys.executable, os.path.join(HERE, "peer.py"), "--quiet", "--control", "stdio",
                          "--packages", str(package_dir)],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        first = p.stdout.readline()
        assert '"port"' in first
        p.stdin.write('{"cmd": "packages"}\n')
        p.stdin.flush()
        answer = p.stdout.readline()
        assert '"ok": true' in answer and "halvnix.jg" in answer and "7.1" in answer
        p.stdin.write('{"cmd": "files"}\n{"cmd": "quit"}\n')
        p.stdin.flush()
        listed = p.stdout.readline()
        for name in ("list", "halvnix.jg.gz", "ip.jg.gz", "icons.png", "skins/demo.json"):
            assert '"%s"' % name in listed
    finally:
        p.stdin.close()
        p.wait(10)
