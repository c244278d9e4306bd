#!/usr/bin/python3
# Prints the running player's page (WebKit's "document web" object and what
# lies below it) as a screen reader reads it over AT-SPI: one line per object,
# "role<TAB>text", the text that of the object's own text interface without
# the placeholders of its child objects ("" for an object without text).
# Exits 1 when the player or its page is not there.
# Usage: atspi_page_text.py [application name]
import sys

import pyatspi

from atspi_common import PLAYER, application, each, find

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
page = find(app, lambda n: n.getRole() == pyatspi.ROLE_DOCUMENT_WEB) if app is not None else None
if page is None:
    sys.exit(1)
for node in each(page):
    try:
        role = node.getRoleName()
    except Exception:
        continue
    text = ""
    try:
        t = node.queryText()
        text = t.getText(0, t.characterCount).replace("\ufffc", "")
    except Exception:
        pass
    print("%s\t%s" % (role, " ".join(text.split())))
