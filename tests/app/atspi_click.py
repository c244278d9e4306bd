#!/usr/bin/python3
# Clicks a push button of the running player by its accessible name, the way
# a screen reader's "activate" does. Exit status 0 when it was found.
# Usage: atspi_click.py name [application name]  (default "KEL Orvane")
import sys

import pyatspi

name = sys.argv[1]
wanted = sys.argv[2] if len(sys.argv) > 2 else "KEL Orvane"


def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name:
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != wanted:
        continue
    button = find(app)
    if button is None:
        sys.exit(1)
    button.queryAction().doAction(0)
    sys.exit(0)
sys.exit(1)
