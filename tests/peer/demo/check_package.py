#!/usr/bin/python3
"""Checks the demo descriptor package with the engine's own type loader.

  check_package.py [--typedump PATH] [PACKAGE-DIR]

For every service file (*.jg) of the package, the containers of its services
are written as one fixture array and loaded by the host tool typedump, which
resolves each container's type and prints it after the lines the loading
logged. Printed per file: the resolved types, then a summary of what the engine
refused or does not build yet (slot kinds with "is not supported yet", any
"ASSERT in" or error line) and the container kinds the package uses.
Exit status 1 when typedump is missing or a file does not parse, and with
--strict also when the engine refused a slot, key or name for another reason.
"""
import argparse
import collections
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", "..", ".."))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("package", nargs="?", default=os.path.join(HERE, "package"))
    ap.add_argument("--typedump", default=os.path.join(
        os.environ.get("RUVELO_BUILD", os.path.join(TOP, "build")), "host", "tests", "gen", "typedump"))
    ap.add_argument("--quiet", action="store_true", help="only the summary")
    ap.add_argument("--strict", action="store_true",
                    help="exit 1 when the engine refused anything other than a kind it does not build yet")
    args = ap.parse_args(argv)
    if not os.access(args.typedump, os.X_OK):
        print("typedump not found at %s (build it: JOBS=3 bash tools/build.sh --target typedump)"
              % args.typedump, file=sys.stderr)
        return 1
    status = 0
    unsupported = collections.Counter()
    problems = []
    kinds = collections.Counter()
    for name in sorted(os.listdir(args.package)):
        if not name.endswith(".jg"):
            continue
        path = os.path.join(args.package, name)
        try:
            with open(path, "rb") as f:
                services = json.loads(f.read().decode("utf-8"))
        except ValueError as e:
            print("%s: does not parse: %s" % (name, e))
            status = 1
            continue
        # The file's own bytes through the engine's parser: typedump reads the
        # array (of services here, so its types mean nothing) or says it is not one.
        raw = subprocess.run([args.typedump, path], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=60)
        if raw.returncode != 0:
            print("%s: the engine's parser does not read it: %s" % (
                name, raw.stderr.decode("utf-8", "replace").strip()))
            status = 1
        containers = []
        for svc in services:
            for c in svc.get("c", []):
                kinds[c.get("type")] += 1
                containers.append(c)
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as tmp:
            json.dump(containers, tmp)
        try:
            out = subprocess.run([args.typedump, tmp.name], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, timeout=60).stdout.decode("utf-8", "replace")
        finally:
            os.unlink(tmp.name)
        if not args.quiet:
            print("== %s" % name)
            print(out, end="")
        for line in out.splitlines():
            if "is not supported yet" in line:
                unsupported[line.split("slot type ")[-1].split(" is")[0]] += 1
            elif line.startswith(("ASSERT in", "ERROR", "ERRROR", "unknown", "unkown", "non existing",
                                  "slot <")) or "could not" in line:
                problems.append("%s: %s" % (name, line))
    print("== summary")
    print("container kinds: %s" % ", ".join("%s x%d" % kv for kv in sorted(kinds.items())))
    print("slot kinds not supported yet: %s" % (
        ", ".join("%s x%d" % kv for kv in sorted(unsupported.items())) or "none"))
    print("other problems: %s" % ("none" if not problems else ""))
    for p in problems:
        print("  " + p)
    if args.strict and problems:
        status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
