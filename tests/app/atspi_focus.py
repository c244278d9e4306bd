#!/usr/bin/python3
# Prints the object of the running player that has the keyboard focus, as a
# screen reader finds it over AT-SPI: "role<TAB>name", or nothing when no
# object of it is focused. Usage: atspi_focus.py [application name]
import sys

import pyatspi

wanted = sys.argv[1] if len(sys.argv) > 1 else "KEL Orvane"


def focused(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSED):
            return node
        count = node.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            found = focused(node.getChildAtIndex(i), depth + 1)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != wanted:
        continue
    node = focused(app)
    if node is not None:
        print("%s\t%s" % (node.getRoleName(), (node.name or "").replace("\t", " ")))
    sys.exit(0)
sys.exit(1)
