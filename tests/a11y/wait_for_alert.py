#!/usr/bin/python3
"""Waits, as a screen reader does, for a program to show an alert: what it announces by itself.

    wait_for_alert.py SECONDS TEXT

Registers for the events a screen reader presents alerts on and prints "listening" once registered;
exits 0 when an object with the alert role holding TEXT in its name comes on screen, 1 when SECONDS
pass first.
"""

import sys

import pyatspi
from gi.repository import GLib


def main():
    patience, text = float(sys.argv[1]), sys.argv[2]
    heard = []

    def on_event(event):
        try:
            if (event.source.getRoleName() == "alert" and text in event.source.name
                    and event.type.endswith(":showing") and event.detail1 == 1):
                heard.append(event.source.name)
                pyatspi.Registry.stop()
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing")
    GLib.timeout_add(int(patience * 1000), pyatspi.Registry.stop)
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    if not heard:
        print(f"no alert with {text!r} came")
    return 0 if heard else 1


if __name__ == "__main__":
    sys.exit(main())
