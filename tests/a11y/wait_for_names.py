#!/usr/bin/python3
"""Waits until a running program shows what a person would read, as a screen reader finds it.

    wait_for_names.py PID SECONDS [--focused NAME] [--anywhere] [--named] [--states ROLE:NAME:STATES ...] NAME ...

Each NAME is the name of a showing object of the program with that process id, or, with a leading
"~", a text within one, or, with a leading "!", a name no showing object has. With --focused, the object that has the keyboard has that name. With
--anywhere, objects that are not on screen count as well (an unmapped window shows nothing). Exits
With --named, no showing control or dialog of the program may be unnamed and every group of radio
buttons has one checked, as accessible_names.py judges a window. Exits 0 once all of it holds, 1 when
SECONDS pass first, printing what was missing. Each --states asks for a showing object of that role
and name whose states (as AT-SPI names them: "selected", "selectable", ...) include each of the
comma-separated STATES, and none of those given with a leading "!".
"""

import sys
import time

import pyatspi

from accessible_names import find_app, showing_tree


def objects(app, anywhere):
    """(names, focused names, (role, name, state names) of each) of the program's objects, only the
    showing ones unless `anywhere`."""
    names, focused, described = [], [], []

    def walk(node):
        try:
            states = node.getState()
            showing = states.contains(pyatspi.STATE_SHOWING)
            if not showing and not anywhere and node is not app:
                return
            names.append(node.name)
            described.append((node.getRoleName(), node.name,
                              {pyatspi.stateToString(state) for state in states.getStates()}))
            if states.contains(pyatspi.STATE_FOCUSED):
                focused.append(node.name)
            for index in range(node.childCount):
                walk(node.getChildAtIndex(index))
        except Exception:
            return

    walk(app)
    return names, focused, described


def has_states(wanted, described):
    """Whether an object is as `wanted` ("ROLE:NAME:STATES") says."""
    role, name, states = wanted.split(":", 2)
    present = {state for state in states.split(",") if state and not state.startswith("!")}
    absent = {state[1:] for state in states.split(",") if state.startswith("!")}
    return any(role == each_role and name == each_name and present <= each_states and not absent & each_states
               for each_role, each_name, each_states in described)


def found(wanted, names):
    if wanted.startswith("!"):
        return wanted[1:] not in names
    if wanted.startswith("~"):
        return any(wanted[1:] in name for name in names)
    return wanted in names


def main():
    pid, patience, rest = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
    focus, anywhere, named, wanted, with_states = None, False, False, [], []
    while rest:
        if rest[0] == "--focused" and len(rest) > 1:
            focus = rest[1]
            rest = rest[2:]
        elif rest[0] == "--anywhere":
            anywhere = True
            rest = rest[1:]
        elif rest[0] == "--states" and len(rest) > 1:
            with_states.append(rest[1])
            rest = rest[2:]
        elif rest[0] == "--named":
            named = True
            rest = rest[1:]
        else:
            wanted.append(rest.pop(0))
    deadline = time.monotonic() + patience
    missing = wanted + ([f"focus on {focus!r}"] if focus else [])
    lines = []
    while True:
        app = find_app(pid)
        if app is not None:
            names, focused, described = objects(app, anywhere)
            missing = [name for name in wanted if not found(name, names)]
            missing += [f"{wanted} as stated" for wanted in with_states if not has_states(wanted, described)]
            if focus is not None and focus not in focused:
                missing.append(f"focus on {focus!r} (it is on {focused!r})")
            if named and not missing:
                lines, _, faults = showing_tree(app)
                missing = faults
            if not missing:
                return 0
        if time.monotonic() > deadline:
            break
        time.sleep(0.1)
    if lines:
        print("\n".join(lines))
    print("never shown, or at fault: " + ", ".join(repr(name) for name in missing))
    return 1


if __name__ == "__main__":
    sys.exit(main())
