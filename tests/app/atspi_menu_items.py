#!/usr/bin/python3
# Prints every item of the running player's menus as a screen reader finds
# them, open or not: "menu<TAB>item<TAB>1<TAB>keys" for an item that can be
# chosen, "...<TAB>0<TAB>keys" for a grayed one; keys is the key binding a
# screen reader announces with the item. Usage: atspi_menu_items.py [menu]
# (only the items of the menu of that name; all when it is missing or "")
import sys

import pyatspi

only = sys.argv[1] if len(sys.argv) > 1 else ""
wanted = "KEL Orvane"


def find(root, role):
    # Breadth first: the menu bar is near the top of the window, the page
    # of the text view deep below it.
    level = [root]
    for _ in range(8):
        below = []
        for node in level:
            try:
                if node.getRole() == role:
                    return node
                below.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:
                pass
        level = [n for n in below if n is not None]
    return None


def items(menu_name, node, depth=0):
    if node is None or depth > 6:
        return
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
            role = child.getRole()
        except Exception:
            continue
        if role == pyatspi.ROLE_MENU:
            items(menu_name + "/" + child.name, child, depth + 1)
        elif role in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM):
            states = child.getState()
            enabled = states.contains(pyatspi.STATE_SENSITIVE) and states.contains(pyatspi.STATE_ENABLED)
            keys = ""
            try:
                action = child.queryAction()
                if action.nActions > 0:
                    keys = action.getKeyBinding(0) or ""
            except Exception:
                pass
            print("%s\t%s\t%d\t%s" % (menu_name, child.name.replace("\t", " "), 1 if enabled else 0,
                                       keys.replace("\t", " ")))


for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != wanted:
        continue
    bar = find(app, pyatspi.ROLE_MENU_BAR)
    if bar is None:
        sys.exit(1)
    for i in range(bar.childCount):
        menu = bar.getChildAtIndex(i)
        if not only or menu.name == only:
            items(menu.name, menu)
    sys.exit(0)
sys.exit(1)
