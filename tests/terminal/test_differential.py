"""Differential runs: the terminal screen against two independent terminal models,
pyte (display, cursor and replies) and tmux (display and cursor), on the same byte
streams. The dump tool (TERMINAL_DUMP) prints what the screen shows.

Where this terminal follows its own rules, the other models' view is adjusted by the
short list DIFFERENCES below; everything else must match exactly.
"""

import os
import random
import re
import shutil
import subprocess
import tempfile
import time

import pytest

pyte = pytest.importorskip("pyte")

ROWS, COLUMNS = 24, 80

# What this terminal does differently, and how the comparison allows for it.
DIFFERENCES = {
    "pending-wrap": "after writing the last column the cursor stays on it with a wrap flag; "
                    "pyte and tmux put it one column beyond: their x (and the column pyte "
                    "reports) is clamped to the last column, and streams where a backspace, tab "
                    "or sequence meets the flag, or text meets it in insert mode, are not "
                    "compared (the dump tool tells which)",
    "form-feed": "FF is a carriage return and a line feed; the others only feed a line: "
                 "their stream gets CR LF in its place",
    "next-line": "ESC E returns to column 0; pyte does not: its stream gets CR ESC D instead",
    "margins-keep-cursor": "setting the scroll region and the alignment pattern leave the cursor "
                           "where it is; the others home it: their stream saves and restores the "
                           "cursor around them",
    "margins-free-moves": "up and down moves ignore the scroll region, and a line feed below the "
                          "region walks on to the last row; the others stop at the margins (pyte "
                          "even pulls the cursor into the region): once a region is set, random "
                          "streams move vertically only by absolute positions inside it",
    "device-attributes": "the device attributes reply is ESC [ ? 1 ; 2 c; pyte's is ESC [ ? 6 c "
                         "and pyte does not answer ESC Z",
    "line-drawing": "the line-drawing set differs from pyte's and tmux's for the bytes 96 98-101 "
                    "104 105 111 112 114 115 123 126 127: streams use the others only; tmux's "
                    "capture shows such cells as the byte sent, so ours are mapped back for it",
    "backspace": "a backspace on column 0 stays; tmux goes back to the end of a wrapped line "
                 "above: such streams are not compared (the dump tool tells which)",
    "alternate-screen": "pyte has no alternate screen: streams that switch are compared with "
                        "tmux only; tmux clears it on every entry, this terminal never: random "
                        "streams enter it once",
    "not-generated": "bytes above 127 (spaces here, UTF-8 elsewhere), DEL, a parameter of 0 for a "
                     "movement (0 moves nothing here), erase 1 of display and line (the cursor "
                     "cell is kept here) and sequences beyond VT102 (shown as text here) are "
                     "covered by the table tests instead",
}

COMMON_LINE_DRAWING = bytes([97, 102, 103, 106, 107, 108, 109, 110, 113, 116, 117, 118, 119, 120,
                             121, 122, 124, 125])


def reference_stream(stream):
    """The stream as the other models must see it to show what this terminal shows."""
    stream = stream.replace(b"\x0c", b"\r\n")  # form-feed
    stream = stream.replace(b"\x1bE", b"\r\x1bD")  # next-line
    # margins-keep-cursor
    return re.sub(rb"\x1b\[[0-9;]*r|\x1b#8", lambda m: b"\x1b7" + m.group(0) + b"\x1b8", stream)


# line-drawing: what each byte of the shared part of the set shows here.
LINE_DRAWING_SHOWN = {chr(c): chr(c) for c in range(128)}
LINE_DRAWING_SHOWN.update({"a": "\u2592", "f": "\u00b0", "g": "\u00b1", "j": "\u2518", "k": "\u2510",
                           "l": "\u250c", "m": "\u2514", "n": "\u253c", "q": "\u2500", "t": "\u251c",
                           "u": "\u2524", "v": "\u2534", "w": "\u252c", "x": "\u2502", "y": "\u2264",
                           "z": "\u2265", "|": "\u2260", "}": "\u00a3"})
BYTE_OF_LINE_DRAWING = {v: k for k, v in LINE_DRAWING_SHOWN.items() if k != v}


# ---- the three models ----

def dump_ours(streams, tmp):
    paths = []
    for i, s in enumerate(streams):
        p = os.path.join(tmp, "s%04d" % i)
        with open(p, "wb") as f:
            f.write(s)
        paths.append(p)
    out = subprocess.run([os.environ["TERMINAL_DUMP"]] + paths, check=True,
                         stdout=subprocess.PIPE).stdout.decode("utf-8")
    results = []
    for block in out.split("== ")[1:]:
        lines = block.split("\n")
        x, y = (int(v) for v in lines[1].split()[1:3])
        replies = bytes.fromhex(lines[2][len("replies "):]).decode("latin-1")
        wrap = lines[3] == "wrap 1"
        rows = [line[1:] for line in lines[4:4 + ROWS]]
        results.append({"rows": rows, "cursor": (x, y), "replies": replies, "wrap": wrap})
    assert len(results) == len(streams)
    return results


class RecordingScreen(pyte.Screen):
    def __init__(self, *args):
        super().__init__(*args)
        self.replies = ""

    def write_process_input(self, data):
        self.replies += data


def run_pyte(stream):
    screen = RecordingScreen(COLUMNS, ROWS)
    bytestream = pyte.ByteStream(screen)
    bytestream.select_other_charset("@")  # pyte ignores character sets in UTF-8 mode
    bytestream.feed(reference_stream(stream))
    rows = [line.rstrip(" ") for line in screen.display]
    x = min(screen.cursor.x, COLUMNS - 1)  # pending-wrap
    replies = re.sub(r"\x1b\[(\??)(\d+);(\d+)R",
                     lambda m: "\x1b[%s%s;%dR" % (m.group(1), m.group(2), min(int(m.group(3)), COLUMNS)),
                     screen.replies)
    replies = replies.replace("\x1b[?6c", "\x1b[?1;2c")  # device-attributes
    return {"rows": rows, "cursor": (x, screen.cursor.y), "replies": replies}


# Runs in each tmux pane: shows its streams one after the other, each after a reset,
# and waits between them until the test has read the pane.
PLAYER = r"""
import os, sys, time
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = b"\x1b[?1047l\x1bc" + f.read()
    while data:
        data = data[os.write(1, data):]
    open(path + ".done", "w").close()
    while not os.path.exists(path + ".go"):
        time.sleep(0.005)
time.sleep(600)
"""


class Tmux:
    """One private tmux server with a few panes that show the streams in rounds."""

    PANES = 24

    def __init__(self, tmp):
        self.socket = "ruvelo-terminal-%d" % os.getpid()
        self.tmp = tmp
        self.conf = os.path.join(tmp, "tmux.conf")
        with open(self.conf, "w") as f:
            f.write("set -g status off\nset -g default-terminal screen\nset -g exit-empty off\n")
        self.player = os.path.join(tmp, "player.py")
        with open(self.player, "w") as f:
            f.write(PLAYER)

    def command(self, *args):
        done = subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert done.returncode == 0, "tmux %s: %s" % (args[0], done.stderr.decode())
        return done.stdout.decode("utf-8")

    def chain(self, per_name, names):
        """One tmux call running the commands made by per_name for every name."""
        args = []
        for name in names:
            for command in per_name(name):
                args += command + [";"]
        return self.command(*args[:-1])

    def look(self, names):
        """The text and cursor of each named pane."""
        out = self.chain(lambda n: [["capture-pane", "-p", "-t", n],
                                    ["display-message", "-p", "-t", n, "@@@ #{cursor_x} #{cursor_y}"]], names)
        looks, text = [], []
        for line in out.split("\n"):
            if line.startswith("@@@ "):
                looks.append(("\n".join(text), line[4:]))
                text = []
            else:
                text.append(line)
        assert len(looks) == len(names)
        return looks

    def run_all(self, streams):
        paths = []
        for index, stream in enumerate(streams):
            paths.append(os.path.join(self.tmp, "t%04d" % index))
            with open(paths[-1], "wb") as f:
                f.write(reference_stream(stream))
        panes = min(self.PANES, len(streams))
        names = ["p%d" % p for p in range(panes)]
        # Raw mode: no newline translation and no echo of the replies tmux sends back.
        self.chain(lambda n: [["new-session", "-d", "-s", n, "-x", str(COLUMNS), "-y", str(ROWS),
                               "stty raw -echo; exec /usr/bin/python3 %s %s" % (
                                   self.player, " ".join(paths[int(n[1:])::panes]))]], names)
        results = []
        for first in range(0, len(streams), panes):
            batch = paths[first:first + panes]
            deadline = time.time() + 60
            while not all(os.path.exists(p + ".done") for p in batch):
                assert time.time() < deadline, "tmux did not show the streams"
                time.sleep(0.01)
            # tmux may still be reading the panes' output: look until two looks agree.
            shown = names[:len(batch)]
            seen = self.look(shown)
            while True:
                time.sleep(0.03)
                again = self.look(shown)
                if again == seen:
                    break
                seen = again
            for text, cursor in seen:
                rows = text.split("\n")[:ROWS]
                rows += [""] * (ROWS - len(rows))
                x, y = (int(v) for v in cursor.split())
                results.append({"rows": [r.rstrip(" ") for r in rows], "cursor": (min(x, COLUMNS - 1), y)})
            for p in batch:
                open(p + ".go", "w").close()
        return results

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


# ---- the streams ----

def csi(*params, final):
    return b"\x1b[" + b";".join(str(p).encode() for p in params) + final.encode()


HANDMADE = {
    "text and CR LF": b"hello\r\nworld\r\n\tand a tab",
    "LF keeps the column": b"ab\ncd\x0bef",
    "wrap": b"x" * 170 + b"\r\nnext",
    "wrap at the bottom": b"\x1b[24;1H" + b"y" * 200,
    "form feed": b"ab\x0ccd",
    "backspace": b"abc\b\bX\b\b\b\bY",
    "tabs": b"a\tb\tc" + b"\t" * 12 + b"Z",
    "cursor position": b"\x1b[5;10HX\x1b[HY\x1b[;5HZ\x1b[99;999H!\x1b[3;3f@",
    "relative moves": b"\x1b[10;10H\x1b[3AU\x1b[5BD\x1b[4CR\x1b[6DL\x1b[99A^\x1b[99Dv",
    "reports": b"\x1b[5;10H\x1b[6n\x1b[5n\x1b[c\x1b[0c\x1b[1c",
    "erase display below": b"abc\r\ndef\r\nghi\x1b[2;2H\x1b[J",
    "erase display": b"abc\r\ndef\x1b[2J+",
    "erase line": b"abcdef\x1b[1;3H\x1b[K\r\nghijkl\x1b[2;3H\x1b[2K",
    "delete characters": b"abcdef\x1b[1;2H\x1b[2P\r\nabcdef\x1b[2;5H\x1b[9P",
    "insert mode": b"abcdef\x1b[1;2H\x1b[4hXY\x1b[4l!\r\n" + b"a" * 79 + b"b\x1b[2;1H\x1b[4hZ\x1b[4l",
    "scroll region": b"1\r\n2\r\n3\r\n4\r\n5\x1b[2;4r\x1b[4;1H\nX\x1b[2;1H\x1bMY",
    "scroll region at the top": b"1\r\n2\r\n3\r\n4\r\n5\x1b[1;3r\x1b[3;1H\n\nX",
    "reverse index at the top": b"a\x1bMb\x1bM\x1bMc",
    "line feed below the region": b"\x1b[1;5r\x1b[20;1H" + b"\n" * 10 + b"X",
    "screen scrolls": b"".join(b"line %d\r\n" % i for i in range(60)),
    "save and restore": b"\x1b[3;4H\x1b7\x1b[HX\x1b8Y",
    "index and next line": b"ab\x1bEc\x1bDd",
    "graphic rendition": b"\x1b[1;31mred\x1b[0m \x1b[4;44mblue\x1b[m\x1b[7mrev\x1b[27m",
    "line drawing": b"\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B ok \x0etuvw\x0f done",
    "alignment": b"abc\x1b[5;5H\x1b#8",
    "explicit 0 for the bottom": b"\x1b[1;0r" + b"\n" * 30 + b"X",
    "region of one row": b"\x1b[5;5r\x1b[5;1H\nX",
    "region upside down": b"\x1b[9;3r\x1b[3;1H\nX",
    "huge parameters": b"\x1b[9999;9999H\x1b[6n\x1b[9999A\x1b[9999D@",
    "alternate screen": b"normal\x1b[?1047halt\x1b[?1047l",
}


def random_stream(rng, regions, alternate):
    """A stream of the operations the models share (see DIFFERENCES)."""
    out = []
    region = None
    entered = False
    for _ in range(rng.randint(5, 60)):
        op = rng.random()
        if op < 0.30:
            n = rng.randint(1, 30)
            out.append(bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz0123456789 .,:-") for _ in range(n)))
        elif op < 0.40:
            out.append(rng.choice([b"\r\n", b"\n", b"\r", b"\x0b", b"\x0c", b"\t", b"\b"]))
        elif op < 0.55:
            row = rng.randint(region[0], region[1]) if region else rng.randint(1, 30)
            out.append(csi(row, rng.randint(1, 90), final=rng.choice("Hf")))
        elif op < 0.65:
            out.append(csi(rng.randint(1, 30), final=rng.choice("CD" if region else "ABCD")))
        elif op < 0.72:
            out.append(csi(rng.choice([0, 2]), final=rng.choice("JK")))
        elif op < 0.76:
            out.append(csi(rng.randint(1, 10), final="P"))
        elif op < 0.80:
            if regions:
                top, bottom = sorted(rng.sample(range(1, ROWS + 1), 2))
                out.append(csi(top, bottom, final="r"))
                # margins-free-moves: from here on the cursor stays inside the region
                region = (top, bottom)
                out.append(csi(rng.randint(top, bottom), 1, final="H"))
        elif op < 0.84:
            out.append(rng.choice([b"\x1bD", b"\x1bE", b"\x1bM"]))
        elif op < 0.88:
            out.append(csi(4, final=rng.choice("hl")))
        elif op < 0.91:
            out.append(b"\x1b(0" + bytes(rng.choice(COMMON_LINE_DRAWING) for _ in range(5)) + b"\x1b(B")
        elif op < 0.94:
            out.append(csi(rng.choice([1, 4, 7, 31, 42, 0]), final="m"))
        elif op < 0.97:
            out.append(rng.choice([b"\x1b[6n", b"\x1b[5n", b"\x1b[c"]))
        elif alternate:
            out.append(b"\x1b[?1047" + (b"l" if entered else b"h"))
            entered = True
    return b"".join(out)


def all_streams():
    streams = dict(HANDMADE)
    rng = random.Random(20261214)
    for i in range(200):
        regions, alternate = bool(i & 1), bool(i & 2)
        streams["random %d%s%s" % (i, " with regions" if regions else "", " with alternate" if alternate else "")] = \
            random_stream(rng, regions, alternate)
    return streams


@pytest.fixture(scope="module")
def compared():
    tmp = tempfile.mkdtemp(prefix="terminal-diff-")
    try:
        streams = all_streams()
        names = list(streams)
        ours = dump_ours([streams[n] for n in names], tmp)
        tmux = Tmux(tmp) if shutil.which("tmux") else None
        try:
            shown = tmux.run_all([streams[n] for n in names]) if tmux else [None] * len(names)
        finally:
            if tmux:
                tmux.close()
        results = {}
        for i, n in enumerate(names):
            uses_alternate = b"\x1b[?1047" in streams[n]  # alternate-screen
            results[n] = {"stream": streams[n], "ours": ours[i],
                          "pyte": None if uses_alternate else run_pyte(streams[n]), "tmux": shown[i]}
        yield results
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


# Handmade streams that show a difference on purpose, with the model that differs.
NOT_COMPARED = {
    "line feed below the region": ("pyte", "margins-free-moves"),
}


def for_tmux(rows):
    # line-drawing: tmux's capture shows the bytes that were sent
    return ["".join(BYTE_OF_LINE_DRAWING.get(c, c) for c in row) for row in rows]


def mismatches(results, model, keys):
    bad = []
    for name, r in results.items():
        other = r[model]
        if other is None or r["ours"]["wrap"] or NOT_COMPARED.get(name, ("",))[0] == model:
            continue
        for key in keys:
            mine = r["ours"][key]
            if model == "tmux" and key == "rows":
                mine = for_tmux(mine)
            if mine != other[key]:
                bad.append("%s: %s differs\n  stream %r\n  ours  %r\n  %s %r" % (
                    name, key, r["stream"], mine, model, other[key]))
    return bad


def test_enough_streams_are_compared(compared):
    for model in ("pyte", "tmux"):
        if model == "tmux" and not shutil.which("tmux"):
            continue
        n = sum(1 for name, r in compared.items()
                if r[model] is not None and not r["ours"]["wrap"] and NOT_COMPARED.get(name, ("",))[0] != model)
        assert n >= 100, "only %d streams compared with %s" % (n, model)


def test_against_pyte(compared):
    bad = mismatches(compared, "pyte", ["rows", "cursor", "replies"])
    assert not bad, "\n".join(bad[:10]) + "\n(%d mismatches)" % len(bad)


def test_against_tmux(compared):
    if not shutil.which("tmux"):
        pytest.skip("no tmux")
    bad = mismatches(compared, "tmux", ["rows", "cursor"])
    assert not bad, "\n".join(bad[:10]) + "\n(%d mismatches)" % len(bad)
