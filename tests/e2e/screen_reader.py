"""What a screen reader gets from the editor, through AT-SPI.

Run by the end-to-end tests with the system's Python, which has the AT-SPI
bindings (Debian's python3-pyatspi), on the session's bus:

    screen_reader.py start        starts the accessibility bus and registry
    screen_reader.py tree NAME    prints, as JSON, every accessible object of
                                  the application NAME that is showing: its
                                  depth, role, name, description, text and
                                  whether it is enabled
"""

import json
import sys
import time

import pyatspi


def nodes(accessible, depth=0):
    state = accessible.getState()
    if depth > 1 and not state.contains(pyatspi.STATE_SHOWING):
        return
    try:
        text = accessible.queryText().getText(0, -1)
    except NotImplementedError:
        text = None
    yield {"depth": depth, "role": accessible.getRoleName(), "name": accessible.name,
           "description": accessible.description, "text": text,
           "enabled": state.contains(pyatspi.STATE_ENABLED)}
    for child in accessible:
        if child is not None:
            yield from nodes(child, depth + 1)


def application(name, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    raise SystemExit(f"no application named {name} on the accessibility bus")


def main():
    if sys.argv[1:] == ["start"]:
        pyatspi.Registry.getDesktop(0)
    elif len(sys.argv) == 3 and sys.argv[1] == "tree":
        print(json.dumps(list(nodes(application(sys.argv[2])))))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
