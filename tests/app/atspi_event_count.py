#!/usr/bin/python3
# Prints every event a screen reader could be told about, one line each:
# "seconds<TAB>type<TAB>sender", the sender being "field" for the player's
# current-text field (its text changes mark the phrase changes), else the
# id of the process that sent it (the player, or WebKit's web process for
# the page). Nothing is asked of the busy program itself while it works, so
# the listener never falls behind. Prints "listening" on stderr once it
# listens, and runs until killed.
# Usage: atspi_event_count.py FIELD-NAME [application name]
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from atspi_common import PLAYER, wait_for_text_field  # noqa: E402

name = sys.argv[1]
wanted = sys.argv[2] if len(sys.argv) > 2 else PLAYER
field = wait_for_text_field(name, wanted)

start = time.monotonic()
senders = {}


def sender(source):
    if source == field:
        return "field"
    key = hash(source)
    if key not in senders:
        try:
            senders[key] = str(source.get_process_id())
        except Exception:
            senders[key] = "?"
    return senders[key]


def on_event(event):
    print("%.3f\t%s\t%s" % (time.monotonic() - start, event.type, sender(event.source)), flush=True)


listener = Atspi.EventListener.new(on_event)
for kind in (
    "object:children-changed",
    "object:state-changed",
    "object:property-change",
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-attributes-changed",
    "object:bounds-changed",
    "object:visible-data-changed",
    "object:active-descendant-changed",
    "object:attributes-changed",
    "object:selection-changed",
    "object:text-selection-changed",
    "document:",
    "window:",
):
    listener.register(kind)
print("listening", file=sys.stderr, flush=True)
Atspi.event_main()
