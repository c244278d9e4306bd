#!/usr/bin/python3
# Prints every object of the running player that carries the given accessible
# name, as a screen reader finds it over AT-SPI: "role<TAB>states", the
# states comma-separated in AT-SPI's names. Labels are left out.
# Usage: atspi_named.py NAME [application name]
import sys

import pyatspi

from atspi_common import PLAYER, application, each

name = sys.argv[1]
app = application(sys.argv[2] if len(sys.argv) > 2 else PLAYER)
if app is None:
    sys.exit(1)
for node in each(app):
    try:
        role = node.getRoleName()
        if node.name == name and role != "label":
            states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
            print("%s\t%s" % (role, ",".join(states)))
    except Exception:
        pass
