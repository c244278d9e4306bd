#!/usr/bin/python3
# Runs Debian's Orca for a test, in the test's own session: its debug log
# (what it speaks, what it shows on the braille line, which keys it keeps)
# goes line by line into LOG at the level that holds those (without the
# details of each event's objects, see below), and several such
# Orcas may run side by side on one machine, each in its own session (Orca
# itself refuses to start while any other Orca of the same user runs).
# Usage: orca_headless.py LOG [orca options...]
import runpy
import sys

log = sys.argv[1]
sys.argv = ["orca"] + sys.argv[2:]

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, "w", buffering=1)
# At this level Orca would also write out every event's source and child in
# full (name, role, states, attributes, path, interfaces): a dozen questions
# over the bus per event, which an Orca without its debug log never asks. A
# page that WebKit tells to the bus object by object (some 830 events for a
# big book) then held this Orca up for 14 to 65 s where the same Orca without
# those details takes 4 to 13 s on a loaded machine, so the log keeps only
# the event lines themselves.
debug.printDetails = lambda *args, **kwargs: None

launcher = runpy.run_path("/usr/bin/orca", run_name="orca_headless")
main = launcher["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: None
sys.exit(main())
