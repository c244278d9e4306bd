#!/usr/bin/python3
# Prints what a screen reader sees of the running player over AT-SPI: one line
# per accessible object, "role<TAB>name<TAB>description", in tree order.
# Usage: atspi_dump.py [application name]  (default "KEL Orvane")
import sys

import pyatspi

wanted = sys.argv[1] if len(sys.argv) > 1 else "KEL Orvane"


def one_line(text):
    # A wrapped label's name holds line breaks: one object, one line.
    return text.replace("\t", " ").replace("\n", " ")


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
    except Exception:
        return
    print("%s\t%s\t%s" % (role, one_line(name), one_line(description)))
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass


desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is not None and app.name == wanted:
        walk(app)
        sys.exit(0)
sys.exit(1)
