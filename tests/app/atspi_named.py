#!/usr/bin/python3
# Prints every object of the running player that carries the given accessible
# name, as a screen reader finds it over AT-SPI: "role<TAB>states", the
# states comma-separated in AT-SPI's names. Labels are left out.
# Usage: atspi_named.py NAME [application name]
import sys

import pyatspi

name = sys.argv[1]
wanted = sys.argv[2] if len(sys.argv) > 2 else "KEL Orvane"


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        if node.name == name and role != "label":
            states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
            print("%s\t%s" % (role, ",".join(states)))
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == wanted:
        walk(app)
        sys.exit(0)
sys.exit(1)
