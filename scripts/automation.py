"""The client's automation interface (platform/automation/AutomationServer.h), for the Python of
the benchmark scripts, which run from the top of the tree: `sys.path.insert(0, "scripts")`."""

import json
import urllib.request


def call(address, path, body=None, timeout=30):
    """The answer's bytes to a request to the interface at `address` (http://127.0.0.1:PORT):
    a POST of `body` as JSON, or a GET without one."""
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(address + path, data=data,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.read()
