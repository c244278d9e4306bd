#!/usr/bin/python3
# Prints every event a screen reader could be told about, from every
# application on the bus, one line each:
# "seconds<TAB>type<TAB>sender<TAB>process<TAB>role", the sender being
# "field" for the player's current-text field (its text changes mark the
# phrase changes), else the id of the process that sent it (the player, or
# WebKit's web process, which joins the bus as an application of its own for
# the page), the process its command name and role the source's role. The
# role is asked once per object; nothing else is asked of the busy program
# while it works, so the listener does not fall behind. Prints "listening" on
# stderr once it listens, and runs until killed.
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
field_pid = str(field.get_process_id())

start = time.monotonic()
senders = {}
roles = {}
commands = {}


def command(pid):
    if pid not in commands:
        try:
            with open("/proc/%s/comm" % pid) as f:
                commands[pid] = f.read().strip().replace(" ", "_") or "?"
        except OSError:
            commands[pid] = "?"
    return commands[pid]


def key(source):
    """The object's address on the bus: its application's bus name and its
    path (a Python object's hash may be reused once it has gone)."""
    try:
        return (source.app.bus_name, source.path)
    except Exception:
        return None


def sender(source):
    if source == field:
        return "field"
    try:
        bus = source.app.bus_name
    except Exception:
        return "?"
    if bus not in senders:
        try:
            senders[bus] = str(source.get_process_id())
        except Exception:
            return "?"
    return senders[bus]


def role(source):
    where = key(source)
    if where is None or where not in roles:
        try:
            name = source.get_role_name().replace(" ", "-") or "?"
        except Exception:
            return "?"
        if where is None:
            return name
        roles[where] = name
    return roles[where]


def on_event(event):
    who = sender(event.source)
    pid = field_pid if who == "field" else who
    print(
        "%.3f\t%s\t%s\t%s\t%s" % (time.monotonic() - start, event.type, who, command(pid), role(event.source)),
        flush=True,
    )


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
