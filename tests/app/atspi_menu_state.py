#!/usr/bin/python3
# Prints the name of the menu of the running player's menu bar that is open or
# selected now (what a screen reader announces when the reader moves along the
# menu bar by keyboard), or nothing. Usage: atspi_menu_state.py [application]
import sys

import pyatspi

wanted = sys.argv[1] if len(sys.argv) > 1 else "KEL Orvane"


def find(node, role, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.getRole() == role:
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), role, depth + 1)
            if found is not None:
                return found
    except Exception:
        pass
    return None


for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != wanted:
        continue
    bar = find(app, pyatspi.ROLE_MENU_BAR)
    if bar is None:
        sys.exit(1)
    for i in range(bar.childCount):
        menu = bar.getChildAtIndex(i)
        states = menu.getState()
        if states.contains(pyatspi.STATE_SELECTED) or states.contains(pyatspi.STATE_EXPANDED):
            print(menu.name)
    sys.exit(0)
sys.exit(1)
