#!/usr/bin/env python3
"""The upgrade server of the HTTP and upgrade tests: Python's http.server on
127.0.0.1 port 80 (the client always fetches from port 80, so this runs only inside
the test namespace), serving a folder made here, then runs the test command.

The folder holds a 10,000-byte body and the upgrade files. A certificate authority
made for this run signs two code-signing certificates, "Ruvelo Test Signer" and
"Someone Else"; the program given with --program is signed with each, copied
unsigned, and copied signed with one byte of its code changed. The test trusts the
authority in its Wine prefix for as long as it runs, and picks which variant the
server hands out as the new version.

usage: upgrade_server.py --program ruvelo64.exe -- COMMAND...
Environment for the command: RUVELO_HTTP_ROOT (the served folder), RUVELO_TEST_CA
(the authority's certificate, DER), RUVELO_UPGRADE_VARIANTS (the folder of
good.exe, other.exe, unsigned.exe and changed.exe).
"""
import argparse
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading


def run(cmd, **kw):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def make_certificates(folder):
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
         "-days", "2", "-subj", "/CN=Ruvelo Test Root",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run(["openssl", "x509", "-in", ca_pem, "-outform", "DER", "-out", os.path.join(folder, "ca.der")])
    ext = os.path.join(folder, "leaf.ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    signers = {}
    for tag, name in (("good", "Ruvelo Test Signer"), ("other", "Someone Else")):
        key = os.path.join(folder, tag + ".key")
        csr = os.path.join(folder, tag + ".csr")
        pem = os.path.join(folder, tag + ".pem")
        run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
             "-subj", "/CN=" + name])
        run(["openssl", "x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
             "-out", pem, "-days", "2", "-extfile", ext])
        signers[tag] = (pem, key)
    return signers


def sign(program, out, cert, key):
    run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-h", "sha256", "-in", program, "-out", out])


def make_variants(program, folder, signers):
    sign(program, os.path.join(folder, "good.exe"), *signers["good"])
    sign(program, os.path.join(folder, "other.exe"), *signers["other"])
    shutil.copyfile(program, os.path.join(folder, "unsigned.exe"))
    # One byte of the code changed after signing: the signature no longer matches.
    data = bytearray(open(os.path.join(folder, "good.exe"), "rb").read())
    data[0x1000] ^= 0xFF
    open(os.path.join(folder, "changed.exe"), "wb").write(bytes(data))


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("command", nargs=argparse.REMAINDER)
    a = p.parse_args()
    command = a.command[1:] if a.command[:1] == ["--"] else a.command
    work = tempfile.mkdtemp(prefix="ruvelo-upgrade-")
    try:
        root = os.path.join(work, "root")
        variants = os.path.join(work, "variants")
        certs = os.path.join(work, "certs")
        for d in (root, variants, certs):
            os.makedirs(d)
        with open(os.path.join(root, "body10000"), "wb") as f:
            f.write(bytes((i * 7) & 0xFF for i in range(10000)))
        with open(os.path.join(root, "body5m"), "wb") as f:
            f.write(b"x" * (5 << 20))
        base = os.path.join(root, "halvenix", "ruvelo")
        os.makedirs(os.path.join(base, "3.43"))
        with open(os.path.join(base, "LATEST.3"), "w") as f:
            f.write("3.43\n")
        with open(os.path.join(base, "3.43", "CHANGELOG"), "w") as f:
            f.write("* the tables are faster\n")
        make_variants(a.program, variants, make_certificates(certs))

        handler = functools.partial(QuietHandler, directory=root)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 80), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        env = dict(os.environ)
        env["RUVELO_HTTP_ROOT"] = root
        env["RUVELO_TEST_CA"] = os.path.join(certs, "ca.der")
        env["RUVELO_UPGRADE_VARIANTS"] = variants
        code = subprocess.call(command, env=env)
        server.shutdown()
        return code
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
