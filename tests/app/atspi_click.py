#!/usr/bin/python3
# Clicks a push button of the running player by its accessible name, the way
# a screen reader's "activate" does. Exit status 0 when it was found.
# Usage: atspi_click.py name [application name]  (default "KEL Orvane")
import sys

import pyatspi

from atspi_common import PLAYER, application, find

name = sys.argv[1]
app = application(sys.argv[2] if len(sys.argv) > 2 else PLAYER)
button = find(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == name)
if button is None:
    sys.exit(1)
button.queryAction().doAction(0)
