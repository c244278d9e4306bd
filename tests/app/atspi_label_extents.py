#!/usr/bin/python3
# Prints the running player's labels and the controls beside them as a
# screen reader (or a magnifier) finds them over AT-SPI, one line each:
# "role<TAB>name<TAB>x y width height<TAB>text x y width height", the first
# box the object's, the second that of its text as drawn ("" for objects
# without text). Only the objects that are showing; the page's inside is left
# out. Exits 1 when the player is not there.
# Usage: atspi_label_extents.py [application name]
import sys

import pyatspi

from atspi_common import PLAYER, application, each


def box(b):
    x, y, width, height = (b.x, b.y, b.width, b.height) if hasattr(b, "x") else b
    return "%d %d %d %d" % (x, y, width, height)


app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
if app is None:
    sys.exit(1)
for node in each(app, into_pages=False):
    try:
        role = node.getRole()
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            continue
        if role not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT,
                        pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_DOCUMENT_FRAME,
                        pyatspi.ROLE_SCROLL_PANE):
            continue
        own = box(node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))
        text = ""
        if role == pyatspi.ROLE_LABEL:
            t = node.queryText()
            text = box(t.getRangeExtents(0, t.characterCount, pyatspi.DESKTOP_COORDS))
        print("%s\t%s\t%s\t%s" % (node.getRoleName(), node.name, own, text))
    except Exception:
        continue
