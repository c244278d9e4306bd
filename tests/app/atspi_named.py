#!/usr/bin/python3
# Prints every object of the running player that carries the given accessible
# name, as a screen reader finds it over AT-SPI: "role<TAB>states", the
# states comma-separated in AT-SPI's names. Labels are left out.
# Usage: atspi_named.py NAME [application name]
import sys

import pyatspi

from atspi_common import PLAYER, named

nodes = named(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else PLAYER)
if nodes is None:
    sys.exit(1)
for node in nodes:
    try:
        states = [pyatspi.stateToString(s) for s in node.getState().getStates()]
        print("%s\t%s" % (node.getRoleName(), ",".join(states)))
    except Exception:
        pass
