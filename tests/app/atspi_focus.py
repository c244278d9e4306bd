#!/usr/bin/python3
# Prints the object of the running player that has the keyboard focus, as a
# screen reader finds it over AT-SPI: "role<TAB>name", or nothing when no
# object of it is focused. Usage: atspi_focus.py [application name]
import sys

import pyatspi

from atspi_common import PLAYER, application, find

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
if app is None:
    sys.exit(1)
node = find(app, lambda n: n.getState().contains(pyatspi.STATE_FOCUSED))
if node is not None:
    print("%s\t%s" % (node.getRoleName(), (node.name or "").replace("\t", " ")))
