#!/usr/bin/python3
"""Follows the events of every program on the accessibility bus, as a screen reader does.

    listen_events.py

Registers for what a screen reader listens to (focus, state, children, property, text and window
events), prints "listening" once registered, and then takes events until it is ended. Each event
makes the program's bridge describe the object it concerns, a dying one too.
"""

import pyatspi


def main():
    pyatspi.Registry.registerEventListener(
        lambda event: None, "object:state-changed", "object:children-changed", "object:property-change",
        "focus:", "object:text-changed", "window:")
    print("listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
