#!/usr/bin/python3
# Prints where the caret is in the running player's text objects of the
# given accessible name, as a screen reader reads it over AT-SPI: one line
# per such object, "role<TAB>caret offset" (-1 where the caret is not in it).
# Usage: atspi_caret.py NAME [application name]
import sys

from atspi_common import PLAYER, named

nodes = named(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else PLAYER)
if nodes is None:
    sys.exit(1)
for node in nodes:
    try:
        print("%s\t%d" % (node.getRoleName(), node.queryText().caretOffset))
    except Exception:
        pass
