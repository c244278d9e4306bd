#!/usr/bin/python3
# Prints what a screen reader is told while it listens, one line per event:
# "type<TAB>role<TAB>name", the role and name as the event itself carries
# them (so that they can be read even when the program is busy and answers
# no question until later). Runs for the given seconds, then ends; prints
# "listening" on stderr once it listens.
# Usage: atspi_events.py SECONDS
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 10.0
# Asked for with every event, so that they travel with it.
properties = ["accessible-name", "accessible-role"]


def on_event(event):
    try:
        source = event.source
        role = source.get_role_name() or ""
        name = source.get_name() or ""
    except Exception:
        role, name = "", ""
    print("%s\t%s\t%s" % (event.type, role, name.replace("\t", " ")), flush=True)


listener = Atspi.EventListener.new(on_event)
for kind in ("object:state-changed:focused", "window:activate", "window:create"):
    listener.register_full(kind, properties)
print("listening", file=sys.stderr, flush=True)
GLib.timeout_add(int(seconds * 1000), lambda: Atspi.event_quit() or False)
Atspi.event_main()
