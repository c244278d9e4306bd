#!/usr/bin/python3
# Follows the text of the player's text field with the given accessible name
# over AT-SPI, as a screen reader would: prints its text when found and again
# at every change, one line each (line breaks as spaces), until killed.
# Usage: atspi_watch_text.py NAME [application name]
import sys
import time

import pyatspi

name = sys.argv[1]
wanted = sys.argv[2] if len(sys.argv) > 2 else "KEL Orvane"


def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.name == name and node.getRole() == pyatspi.ROLE_TEXT:
            return node
        count = node.childCount
    except Exception:
        return None
    for i in range(count):
        try:
            found = find(node.getChildAtIndex(i), depth + 1)
        except Exception:
            found = None
        if found is not None:
            return found
    return None


field = None
while field is None:
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == wanted:
            field = find(app)
    if field is None:
        time.sleep(0.2)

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
