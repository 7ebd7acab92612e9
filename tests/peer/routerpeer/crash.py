"""The router's listener for crash reports on channel 4.

A dying client sends a preamble (256 zero bytes, 0x01, two zero bytes), then
pieces of plain text, each one send on channel 4 (its first chunk names the
channel, the rest are continuations), and ends with the three bytes 01 FF 00:
a continuation chunk holding one zero byte. The whole text is logged as one
event "crash_report" {text, pieces}.
"""

CRASH_CHANNEL = 4


class CrashListener:
    def __init__(self, conn):
        self.conn = conn
        self.text = b""
        self.pieces = 0

    def on_chunk(self, chbyte, payload):
        if chbyte == 0xFF and payload == b"\0":
            self.conn.peer.events.add(self.conn.id, "crash_report",
                                      text=self.text.decode("latin-1"), pieces=self.pieces)
            self.text = b""
            self.pieces = 0
            return
        if chbyte != 0xFF:
            self.pieces += 1
        self.text += payload
