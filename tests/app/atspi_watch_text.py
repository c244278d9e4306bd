#!/usr/bin/python3
# Follows the text of the player's text field with the given accessible name
# over AT-SPI, as a screen reader would: prints its text when found and again
# at every change, one line each (line breaks as spaces), until killed.
# Usage: atspi_watch_text.py NAME [application name]
import sys

import pyatspi

from atspi_common import PLAYER, wait_for_text_field

name = sys.argv[1]
wanted = sys.argv[2] if len(sys.argv) > 2 else PLAYER

field = wait_for_text_field(name, wanted)

last = [None]


def show(event=None):
    if event is not None and event.source != field:
        return
    try:
        text = field.queryText()
        now = text.getText(0, text.characterCount)
    except Exception:
        return
    now = now.replace("\n", " ")
    if now != last[0]:
        last[0] = now
        print(now, flush=True)


show()
pyatspi.Registry.registerEventListener(show, "object:text-changed")
pyatspi.Registry.start()
