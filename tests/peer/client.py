#!/usr/bin/python3
"""Logs in to a router (or the test peer) with both login forms' client side and
asks for the system information: a check of the peer that needs no real client.

  client.py HOST:PORT --user admin --password pw
"""
import sys

sys.dont_write_bytecode = True

import argparse  # noqa: E402
import json  # noqa: E402
import os  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from routerpeer import jsonform  # noqa: E402
from routerpeer.testclient import TestClient, ClientError  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser()
    ap.add_argument("address", help="HOST:PORT")
    ap.add_argument("--user", default="admin")
    ap.add_argument("--password", default="")
    args = ap.parse_args(argv)
    host, port = args.address.rsplit(":", 1)
    c = TestClient(host, int(port))
    try:
        ok, clen = c.login(args.user.encode(), args.password.encode())
        form = {33: "mschap", 49: "salted"}.get(clen, "?")
        print("login %s (%s form)" % ("ok" if ok else "REJECTED", form))
        if not ok:
            return 1
        info = c.request([13, 4], 7)
        print("system information: " + json.dumps(jsonform.from_message(info)))
        caps = c.request([120], 5)
        print("capabilities: " + json.dumps(jsonform.from_message(caps)))
    except (ClientError, OSError) as e:
        print("failed: %s" % e)
        return 1
    finally:
        c.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
