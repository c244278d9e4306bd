#!/usr/bin/python3
# Prints the names a screen reader reads in the file list of the running
# player's file dialog (GTK's own), one a line; nothing when no file dialog
# is up. Exit status 0 when a file dialog was found.
# Usage: atspi_file_list.py [application name]  (default "KEL Orvane")
import sys

import pyatspi

from atspi_common import PLAYER, application, each, find

app = application(sys.argv[1] if len(sys.argv) > 1 else PLAYER)
if app is None:
    sys.exit(1)
# Only the dialog is walked: the main window below it holds far more.
chooser = None
for i in range(app.childCount):
    try:
        window = app.getChildAtIndex(i)
        chooser = find(window, lambda n: n.getRole() == pyatspi.ROLE_FILE_CHOOSER, depth_limit=3)
    except Exception:
        continue
    if chooser is not None:
        break
if chooser is None:
    sys.exit(2)
table = find(chooser, lambda n: n.getRole() == pyatspi.ROLE_TABLE and n.childCount > 0)
if table is not None:
    for cell in each(table, depth_limit=2):
        try:
            if cell.getRole() == pyatspi.ROLE_TABLE_CELL and cell.name:
                print(cell.name.replace("\n", " "))
        except Exception:
            pass
