#!/usr/bin/python3
# Prints what a screen reader sees of the running player over AT-SPI: one line
# per accessible object, "role<TAB>name<TAB>description", in tree order.
# Usage: atspi_dump.py [application name]  (default "KEL Orvane")
import sys

from atspi_common import PLAYER, application, each

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
if app is None:
    sys.exit(1)


def one_line(text):
    # A wrapped label's name holds line breaks: one object, one line.
    return text.replace("\t", " ").replace("\n", " ")


for node in each(app):
    try:
        role = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
    except Exception:
        continue
    print("%s\t%s\t%s" % (role, one_line(name), one_line(description)))
