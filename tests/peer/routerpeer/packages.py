"""A descriptor package set, served through the file service (files.py) as a
router serves its own: the index "list", each service file gzip-compressed as
NAME.gz, icon sheets as they are, and skins as skins/NAME.json.

The set comes from a folder (peer.py --packages DIR):

    DIR/version          the version text of the set (one line)
    DIR/*.jg             service files, plain text (halvnix.jg is the main one)
    DIR/*.png            icon sheets (icons.png, icons24.png, icons32.png)
    DIR/skins/*.json     skins, fetched by name when the profile names one

The channel-2 fetcher of a legacy session asks for a service file by its bare
name (its first 11 bytes): the same gzip file is served under those names too.

The index lists halvnix.jg first, then the other service files and the icon
sheets by name, one object and a comma per line:

    {name:'halvnix.jg',version:'7.1',size:N,crc:N},

size is the number of bytes served (the gzip file for a service file), crc the
CRC-32 of the package's plain content, so a changed package gets a new crc.

Control commands (tests): "packages" (the set as served; "dir" loads another
folder), "package_corrupt" {"name"} (the next fetches of that service file get
a gzip file whose trailer does not match; the index is unchanged),
"package_change" {"name", "text"} (new content, new crc, the index rebuilt),
"package_add" {"name", "text", "entry"} (one more index entry and its file;
"entry" overrides members of the index object, e.g. a hostile name or a size).
A peer reset serves the set again as loaded, without the tests' changes.
"""
import glob
import os
import zlib

from . import files

MAIN = "halvnix.jg"


def _quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


class PackageSet:
    def __init__(self, directory):
        self.directory = directory
        self.version = "7.1"
        self.packages = {}   # name -> plain bytes
        self.skins = {}      # name -> bytes
        self.extra = []      # entries added by tests: (name, plain, overrides)
        self.corrupt = set()
        path = os.path.join(directory, "version")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                self.version = f.read().strip() or self.version
        for path in glob.glob(os.path.join(directory, "*.jg")) + glob.glob(os.path.join(directory, "*.png")):
            with open(path, "rb") as f:
                self.packages[os.path.basename(path)] = f.read()
        for path in glob.glob(os.path.join(directory, "skins", "*.json")):
            with open(path, "rb") as f:
                self.skins[os.path.basename(path)] = f.read()

    def order(self):
        names = sorted(self.packages, key=lambda n: (n != MAIN, n.lower().endswith(".png"), n))
        return names

    @staticmethod
    def served(name, plain):
        """The bytes served for a package: gzip for a service file."""
        if name.lower().endswith(".png"):
            return plain
        return files.gzip_file(plain)

    def entries(self):
        out = []
        for name in self.order():
            plain = self.packages[name]
            out.append({"name": name, "version": self.version,
                        "size": len(self.served(name, plain)), "crc": zlib.crc32(plain)})
        for name, plain, overrides in self.extra:
            e = {"name": name, "version": self.version,
                 "size": len(self.served(name, plain)), "crc": zlib.crc32(plain)}
            e.update(overrides)
            out.append(e)
        return out

    def index(self):
        lines = []
        for e in self.entries():
            lines.append("{name:%s,version:%s,size:%d,crc:%d}," % (
                _quote(str(e["name"])), _quote(str(e["version"])), int(e["size"]), int(e["crc"])))
        return "\n".join(lines) + "\n"

    def publish(self, peer):
        """Puts the index and every file into the peer's file store."""
        s = files.store(peer)
        s.put(b"list", self.index().encode("utf-8"))
        items = [(n, self.packages[n]) for n in self.order()] + [(n, p) for n, p, _ in self.extra]
        for name, plain in items:
            data = self.served(name, plain)
            if name in self.corrupt and len(data) >= 8:
                data = data[:-8] + bytes([data[-8] ^ 0x5A]) + data[-7:]
            raw = name.encode("latin-1")
            if name.lower().endswith(".png"):
                s.put(raw, data)
            else:
                # The message fetcher asks for NAME.gz; the channel-2 fetcher asks for
                # the bare name, cut to the 11 bytes its request has room for.
                s.put(raw + b".gz", data)
                s.put(raw, data)
                s.put(raw[:11], data)
        for name, data in self.skins.items():
            s.put(("skins/" + name).encode("latin-1"), data)

    def describe(self):
        return {"version": self.version, "index": self.index(), "entries": self.entries(),
                "skins": sorted(self.skins)}


def load(peer, directory):
    peer.package_dir = directory
    peer.packages = PackageSet(directory)
    peer.packages.publish(peer)
    return peer.packages


def reset(peer):
    """After a peer reset: the set as loaded, without the tests' changes."""
    directory = getattr(peer, "package_dir", None)
    if directory:
        load(peer, directory)


def control(peer, cmd, req):
    """The control commands of the package set, None for any other."""
    if cmd not in ("packages", "package_corrupt", "package_change", "package_add"):
        return None
    if cmd == "packages" and "dir" in req:
        load(peer, req["dir"])
    p = getattr(peer, "packages", None)
    if p is None:
        raise ValueError("no package set loaded (--packages DIR or packages {dir})")
    if cmd == "package_corrupt":
        if req["name"] not in p.packages:
            raise KeyError(req["name"])
        p.corrupt.add(req["name"])
    elif cmd == "package_change":
        name = req["name"]
        old = p.packages.get(name)
        if old is None:
            raise KeyError(name)
        text = req.get("text")
        p.packages[name] = text.encode("utf-8") if text is not None else old + b"\n"
        p.corrupt.discard(name)
    elif cmd == "package_add":
        p.extra.append((req["name"], req.get("text", "[]").encode("utf-8"), req.get("entry", {})))
    p.publish(peer)
    return p.describe()
