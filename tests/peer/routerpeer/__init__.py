"""Router-side peer for testing the client's router link.

Written from the wire descriptions alone; it shares no code with the client so
that a misreading of the protocol cannot pass on both sides at once.
"""
