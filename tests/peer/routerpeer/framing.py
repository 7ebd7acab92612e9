"""Channel chunks on the byte stream: [length 0-255][channel or 0xFF][payload]."""

CONTINUATION = 0xFF
MAX_CHUNK = 255


def frame(channel, data, chunk_size=MAX_CHUNK, split_at=None, continuation=True):
    """Chunks for one send. Normally the first chunk carries the channel and the
    rest 0xFF, each at most chunk_size bytes (the sender's way with 255).
    split_at cuts the data at the given offsets as well (to test a reader's
    reassembly); with continuation=False every chunk names the channel again.
    An empty send is the single chunk [0][channel]."""
    data = bytes(data)
    if not 1 <= chunk_size <= MAX_CHUNK:
        raise ValueError("chunk size must be 1 to 255")
    cuts = sorted(set(c for c in (split_at or []) if 0 < c < len(data)))
    pieces = []
    start = 0
    for c in cuts + [len(data)]:
        seg = data[start:c]
        for i in range(0, len(seg), chunk_size):
            pieces.append(seg[i:i + chunk_size])
        start = c
    if not pieces:
        pieces = [b""]
    out = bytearray()
    for i, p in enumerate(pieces):
        ch = channel if i == 0 or not continuation else CONTINUATION
        out += bytes([len(p), ch]) + p
    return bytes(out)


class Deframer:
    """Joins received bytes into chunks. feed() returns a list of
    (channel byte as sent, channel it belongs to, payload); an incomplete chunk
    waits for more bytes."""

    def __init__(self):
        self.buf = bytearray()
        self.current = CONTINUATION

    def feed(self, data):
        self.buf += data
        out = []
        p = 0
        while len(self.buf) - p >= 2:
            ln = self.buf[p]
            if len(self.buf) - p < ln + 2:
                break
            b = self.buf[p + 1]
            ch = self.current if b == CONTINUATION else b
            self.current = ch
            out.append((b, ch, bytes(self.buf[p + 2:p + 2 + ln])))
            p += ln + 2
        del self.buf[:p]
        return out

    @property
    def pending(self):
        return len(self.buf)
