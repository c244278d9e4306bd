#!/usr/bin/python3
# Prints the name of the menu of the running player's menu bar that is open or
# selected now (what a screen reader announces when the reader moves along the
# menu bar by keyboard), or nothing. Usage: atspi_menu_state.py [application]
import sys

import pyatspi

from atspi_common import PLAYER, application, find

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
bar = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_BAR, depth_limit=12)
if bar is None:
    sys.exit(1)
for i in range(bar.childCount):
    menu = bar.getChildAtIndex(i)
    states = menu.getState()
    if states.contains(pyatspi.STATE_SELECTED) or states.contains(pyatspi.STATE_EXPANDED):
        print(menu.name)
