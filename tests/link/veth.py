"""What the end-to-end tests over a veth pair share: running ip, and reading a
link's MAC address."""
import subprocess


def ip(*args):
    subprocess.run(["ip"] + list(args), check=True)


def link_mac(name):
    # /sys may still show another namespace's devices: ask ip instead.
    out = subprocess.run(["ip", "-o", "link", "show", name], check=True,
                         stdout=subprocess.PIPE).stdout.decode()
    return out.split("link/ether", 1)[1].split()[0]
