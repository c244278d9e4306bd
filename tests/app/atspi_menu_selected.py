#!/usr/bin/python3
# Prints the item of the running player's open menus that the keyboard is on
# now, as a screen reader announces it: "name<TAB>role<TAB>checked" (1 when
# it carries a tick), the deepest open menu's item; nothing when none is.
# Usage: atspi_menu_selected.py [application]
import sys

import pyatspi

from atspi_common import PLAYER, application, find

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR, depth_limit=12) if app else None
if bar is None:
    sys.exit(1)

ITEMS = (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM)


def selected_below(node, depth=0):
    if node is None or depth > 6:
        return None
    found = None
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
            if child.getRole() not in ITEMS or not child.getState().contains(pyatspi.STATE_SELECTED):
                continue
        except Exception:
            continue
        found = child
        deeper = selected_below(child, depth + 1) if child.getRole() == pyatspi.ROLE_MENU else None
        if deeper is not None:
            found = deeper
        break
    return found


item = selected_below(bar)
if item is not None:
    checked = item.getState().contains(pyatspi.STATE_CHECKED)
    print("%s\t%s\t%d" % (item.name, item.getRoleName(), 1 if checked else 0))
