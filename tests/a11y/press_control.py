#!/usr/bin/python3
"""Presses a control of a running program through the accessibility bus, as a screen reader would.

    press_control.py PID ROLE NAME SECONDS [BUTTON]

Waits up to SECONDS for a showing, enabled control of that role and name in the program with that
process id, presses (or toggles) it and exits 0; exits 1 when none came. BUTTON 3 clicks it with the
right mouse button instead, to open its context menu; BUTTON 0 presses it through its action, as a
screen reader does, wherever it is on screen (a page still sliding in, say).
"""

import sys
import time

from accessible_names import find_app, press_control


def main():
    pid, role, name, patience = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])
    button = int(sys.argv[5]) if len(sys.argv) > 5 else 1
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        app = find_app(pid)
        if app is not None and press_control(app, role, name, by_action=button == 0, button=button):
            return 0
        time.sleep(0.25)
    print(f"no {role} {name!r} to press")
    return 1


if __name__ == "__main__":
    sys.exit(main())
