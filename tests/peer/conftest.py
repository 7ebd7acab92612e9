import json
import os
import sys

import pytest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from routerpeer.control import Controller  # noqa: E402
from routerpeer.server import Peer  # noqa: E402


@pytest.fixture
def peer():
    """A peer with the admin login, driven by the same control commands as the C++ tests."""
    p = Peer(profile={"user": "admin", "password": "pw"})
    ctl = Controller(p)
    p.control = lambda **req: json.loads(ctl.handle_line(json.dumps(req)))
    yield p
    p.close()
