#!/usr/bin/python3
# Prints where the running player's page and the objects in it that hold
# text are drawn on the screen, as a screen magnifier finds them over AT-SPI:
# first "page<TAB>x y width height" for WebKit's document, then one line per
# object, "role<TAB>text<TAB>x y width height". Exits 1 when the player or
# its page is not there.
# Usage: atspi_page_extents.py [application name]
import sys

import pyatspi

from atspi_common import PLAYER, application, each, find


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return "%d %d %d %d" % (box.x, box.y, box.width, box.height)


app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
page = find(app, lambda n: n.getRole() == pyatspi.ROLE_DOCUMENT_WEB) if app is not None else None
if page is None:
    sys.exit(1)
print("page\t%s" % extents(page))
for node in each(page):
    if node is page:
        continue
    try:
        t = node.queryText()
        text = " ".join(t.getText(0, t.characterCount).replace("\ufffc", "").split())
        if text:
            print("%s\t%s\t%s" % (node.getRoleName(), text, extents(node)))
    except Exception:
        continue
