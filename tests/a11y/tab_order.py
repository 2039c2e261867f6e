#!/usr/bin/python3
"""Goes round a running program's window with Tab alone, as a person without a mouse does.

    tab_order.py PID SECONDS [--forward | --back] [--within NAME] [--stop NAME] [NAME ...]

Presses Tab (Shift+Tab with --back) on the focused window and, after each press, waits until the
keyboard has moved to another object of the program with that process id, until it comes back to
where it was after the first press. Exits 0 when every showing, enabled control of the window (of
the showing object named as --within says, with it) was reached on the way and each NAME among
them, 1 otherwise (a list is one stop, as on any desktop: the arrow keys go through its rows, so a
row counts as reached when its list was), printing the order and what was left out. A press after which the keyboard does
not move within SECONDS is a trap. With --stop, it stops as soon as the control of that name has
the keyboard, and exits 0 then.
"""

import subprocess
import sys
import time

import pyatspi

from accessible_names import CONTROLS, find_app


LISTS = {"list", "list box", "tree", "table"}


def walk(app, within=None):
    """(showing enabled controls, inside the object named `within` when given, each with the list
    it is a row of or None; the focused object), each as (role, name, path)."""
    controls, focused = {}, []

    def visit(node, path, inside, in_list=None):
        try:
            states = node.getState()
            if node is not app and not states.contains(pyatspi.STATE_SHOWING):
                return
            key = (node.getRoleName(), node.name, path)
            inside = inside or node.name == within
            if key[0] in CONTROLS and states.contains(pyatspi.STATE_ENABLED) and inside:
                controls[key] = in_list
            if states.contains(pyatspi.STATE_FOCUSED):
                focused.append(key)
            for index in range(node.childCount):
                visit(node.getChildAtIndex(index), f"{path}/{index}", inside,
                      key if key[0] in LISTS else in_list)
        except Exception:
            return

    visit(app, "", within is None)
    return controls, (focused[-1] if focused else None)


def main():
    pid, patience, rest = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
    back, within, stop, wanted = False, None, None, []
    while rest:
        if rest[0] in ("--forward", "--back"):
            back = rest[0] == "--back"
            rest = rest[1:]
        elif rest[0] in ("--within", "--stop") and len(rest) > 1:
            within, stop = (rest[1], stop) if rest[0] == "--within" else (within, rest[1])
            rest = rest[2:]
        else:
            wanted.append(rest.pop(0))
    key = "shift+Tab" if back else "Tab"
    app = find_app(pid)
    if app is None:
        print("the program is not on the accessibility bus")
        return 1
    controls, focus = walk(app, within)
    if within is not None and not controls:
        print("no control within", repr(within))
        return 1
    order, reached, first = [], set(), None
    for _ in range(2 * len(controls) + 4):
        subprocess.run(["xdotool", "key", key], check=True)
        deadline = time.monotonic() + patience
        while True:
            _, now = walk(app)
            if now is not None and now != focus:
                break
            if time.monotonic() > deadline:
                print("trapped: Tab left the keyboard on", focus)
                print("order:", order)
                return 1
            time.sleep(0.05)
        focus = now
        if stop is not None and focus[1] == stop:
            return 0
        if focus == first:
            break
        first = first or focus
        order.append(f"{focus[0]} {focus[1]!r}")
        reached.add(focus)
    else:
        print("Tab never came back round; order:", order)
        return 1
    print("order:\n  " + "\n  ".join(order))
    if stop is not None:
        print("NOT REACHED", stop)
        return 1
    missing = [control for control, in_list in controls.items()
               if control not in reached and in_list not in reached]
    missing += [name for name in wanted if name not in {control[1] for control in reached}]
    for control in missing:
        print("NOT REACHED", control)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
