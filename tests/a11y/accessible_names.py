#!/usr/bin/python3
"""Starts the program with an accessibility bus and checks what a screen reader finds on its window.

    accessible_names.py SECONDS PROGRAM [--press | --act | --checked | --disabled ROLE:NAME | --key KEYS
                                         | --shown NAME ...] [NAME ...]

Each --press, in order, presses the showing control of that role and name once it is there (to
reach a page), before the NAMEs are looked for; --act does the same through the control's "Press"
action alone, as a screen reader does, never with the pointer. Each --checked (--disabled) waits,
in its place among the presses, until the control of that role and name reads as checked (as not
enabled). Each --key types KEYS (as xdotool names them) on the program's main window; each --shown
waits until a showing object has that NAME (before keys that need it).

Run inside a session bus of its own (dbus-run-session) on an X display. Waits until the window is on
the accessibility bus and every NAME is among its showing objects, then fails when a showing control
has no name, a group of radio buttons has none or more than one checked, or a NAME never appeared.
The window is read the same way before each press, so every page on the way is checked. Prints the
tree either way.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

CONTROLS = {"push button", "toggle button", "check box", "radio button", "list item", "menu item",
            "page tab", "slider", "spin button", "combo box", "text", "entry", "link"}


def showing_tree(app):
    """(lines to print, names of showing objects, faults of showing controls and dialogs: no name,
    a group of radio buttons that does not have exactly one checked)."""
    lines, names, faults = [], set(), []

    def walk(node, path, depth):
        try:
            name, role = node.name, node.getRoleName()
            states = node.getState()
            showing = states.contains(pyatspi.STATE_SHOWING)
        except Exception:
            return
        checked = states.contains(pyatspi.STATE_CHECKED)
        lines.append("  " * depth + f"[{role}] {name!r}" + (" (checked)" if checked else "")
                     + ("" if showing else " (hidden)"))
        if not showing:
            return
        names.add(name)
        if (role in CONTROLS or role == "dialog") and not name.strip():
            faults.append(f"UNNAMED {role} at {path}")
        radios = []
        for index in range(node.childCount):
            try:
                child = node.getChildAtIndex(index)
                walk(child, f"{path}/{index}", depth + 1)
                if child.getRoleName() == "radio button" and child.getState().contains(pyatspi.STATE_SHOWING):
                    radios.append(child.getState().contains(pyatspi.STATE_CHECKED))
            except Exception:
                pass
        if radios and radios.count(True) != 1:
            faults.append(f"RADIO GROUP with {radios.count(True)} checked at {path}")

    walk(app, "", 0)
    return lines, names, faults


def reads_as(app, role, name, kind):
    """Whether a showing control of that role and name reads as checked (`kind` "--checked") or as
    not enabled ("--disabled")."""
    def walk(node):
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING):
                return False
            if node.getRoleName() == role and node.name == name and (
                    states.contains(pyatspi.STATE_CHECKED) if kind == "--checked"
                    else not states.contains(pyatspi.STATE_ENABLED)):
                return True
            return any(walk(node.getChildAtIndex(index)) for index in range(node.childCount))
        except Exception:
            return False

    return walk(app)


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def press_control(app, role, name, by_action=False, button=1):
    """Clicks the middle of the first showing control with that role and name, as a person would, or
    presses it through its action when it has no place on screen or `by_action` says so; True when
    done. (A disabled control still counts as enabled on this bus: wait for what the click does.)
    `button` 3 clicks with the right button, for the control's context menu."""
    def press(node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width > 0 and box.height > 0 and not by_action:
            return subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                                   str(box.y + box.height // 2), "click", str(button)]).returncode == 0
        action = node.queryAction()
        names = [action.getName(index).lower() for index in range(action.nActions)]
        if "press" not in names:
            return False
        try:
            return bool(action.doAction(names.index("press")))
        except GLib.Error as error:
            # The program answers once it has handled the press. Busy for longer than the bus
            # waits, it still gets the press: pressing again would press twice. What the press
            # does is waited for next.
            if "Did not receive a reply" in error.message:
                return True
            raise

    def walk(node):
        try:
            state = node.getState()
            if not state.contains(pyatspi.STATE_SHOWING):
                return False
            if node.getRoleName() == role and node.name == name and state.contains(pyatspi.STATE_ENABLED):
                return press(node)
            return any(walk(node.getChildAtIndex(index)) for index in range(node.childCount))
        except Exception:
            return False

    return walk(app)


def main_window(pid):
    """The program's main window on the display: its title follows the source shown, and the tray's
    icon is a window of the process too, so it is the widest window of the process."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                             capture_output=True, text=True).stdout.split()
    widest, width = None, 0
    for window in windows:
        shape = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               capture_output=True, text=True).stdout
        for line in shape.splitlines():
            if line.startswith("WIDTH=") and int(line[6:]) > width:
                widest, width = window, int(line[6:])
    return widest


def type_keys(pid, keys):
    """Gives the program's main window the keyboard and types `keys` on it; True when done."""
    window = main_window(pid)
    return window is not None and subprocess.run(
        ["xdotool", "windowfocus", "--sync", window, "key", keys]).returncode == 0


def bus_is_up():
    """Whether the accessibility bus launcher answers on the session bus."""
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                           capture_output=True, text=True)
    return "boolean true" in reply.stdout


def main():
    # The first argument is how many seconds the program may take to show its window.
    patience, program, rest = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
    steps, wanted = [], set()
    while rest:
        if rest[0] in ("--key", "--shown") and len(rest) > 1:
            steps.append((rest[0], "", rest[1]))
            rest = rest[2:]
        elif rest[0] in ("--press", "--act", "--checked", "--disabled") and len(rest) > 1:
            steps.append((rest[0], *rest[1].split(":", 1)))
            rest = rest[2:]
        else:
            wanted.add(rest.pop(0))
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app_process = None
    try:
        deadline = time.monotonic() + patience
        while not bus_is_up() and time.monotonic() < deadline:
            time.sleep(0.1)
        app_process = subprocess.Popen([program], env=environment)
        lines, names, faults, seen, faults_on_way = [], set(), [], [], []
        while time.monotonic() < deadline:
            time.sleep(0.5)
            app = find_app(app_process.pid)
            if app is None:
                continue
            lines, names, faults = showing_tree(app)
            if steps:
                kind, role, name = steps[0]
                if kind == "--key":
                    if type_keys(app_process.pid, name):
                        steps.pop(0)
                        time.sleep(1.5)  # for what it does to show
                    continue
                if kind == "--shown":
                    if name in names:
                        steps.pop(0)
                    continue
                if kind in ("--checked", "--disabled"):
                    if reads_as(app, role, name, kind):
                        steps.pop(0)
                    continue
                if role + ":" + name not in seen:
                    # A page is judged once, on the read just before its control is pressed; a
                    # busy bus can answer with part of the tree, so only what two reads agree on
                    # counts.
                    seen.append(role + ":" + name)
                    again = showing_tree(app)[2]
                    faults_on_way.extend(f"{fault} (before pressing {name!r})" for fault in faults if fault in again)
                if press_control(app, role, name, by_action=(kind == "--act")):
                    steps.pop(0)
                    time.sleep(1.5)  # for what it does to show
                continue
            # Looked at once every expected text is on screen and animations had time to end.
            # A busy bus can answer a read with part of the tree: read again rather than judge it.
            if wanted <= names:
                time.sleep(1)
                lines, names, faults = showing_tree(app)
                if wanted <= names:
                    break
        print("\n".join(lines))
        missing = sorted(wanted - names)
        for kind, role, name in steps:
            print(f"NOT {kind[2:].upper() if kind in ('--checked', '--disabled', '--shown') else 'PRESSED'} {role} {name!r}")
        for name in missing:
            print(f"MISSING {name!r}")
        for fault in faults_on_way + faults:
            print(fault)
        if not lines:
            print("the program did not appear on the accessibility bus")
        return 1 if steps or missing or faults_on_way or faults or not lines else 0
    finally:
        # Ending takes as long as starting may on a busy machine.
        if app_process:
            app_process.terminate()
            app_process.wait(patience)
        bus.terminate()
        bus.wait(patience)


if __name__ == "__main__":
    sys.exit(main())
