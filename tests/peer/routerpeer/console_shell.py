"""A small line-based router shell, run by the console service on the slave side
of a real pseudo-terminal: the terminal's line discipline echoes what is typed and
turns Enter into a new line, Ctrl-D on an empty line ends the shell.

  echo TEXT    prints TEXT
  size         prints the terminal's size as COLUMNSxROWS (read from the terminal)
  burst N      prints N lines "line I", each written on its own
  quit         ends the shell
"""
import fcntl
import os
import struct
import sys
import termios


def size():
    packed = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    rows, cols, _, _ = struct.unpack("HHHH", packed)
    return "%dx%d" % (cols, rows)


def say(text):
    os.write(1, text.encode("utf-8", "replace"))


def main():
    prompt = "[%s] > " % (sys.argv[1] if len(sys.argv) > 1 else "admin@router")
    while True:
        say(prompt)
        line = sys.stdin.readline()
        if not line:  # Ctrl-D on an empty line
            say("\n")
            return 0
        words = line.strip().split(None, 1)
        if not words:
            continue
        cmd, rest = words[0], (words[1] if len(words) > 1 else "")
        if cmd == "echo":
            say(rest + "\n")
        elif cmd == "size":
            say(size() + "\n")
        elif cmd == "burst":
            for i in range(int(rest or "10")):
                say("line %d\n" % i)
        elif cmd == "quit":
            return 0
        else:
            say("bad command name %s\n" % cmd)


if __name__ == "__main__":
    sys.exit(main())
