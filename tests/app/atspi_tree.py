#!/usr/bin/python3
# The running player's heading tree as a screen reader reads it over AT-SPI,
# and keys pressed into it through the X server (XTest, by xdotool).
# Usage:
#   atspi_tree.py rows     expands every row that has sub-rows (as a reader
#                          does with the tree's expand action), then prints one
#                          line per row in the tree's order:
#                          level<TAB>text<TAB>flags ("s" selected, "f" focused)
#   atspi_tree.py current  prints the selected row's text<TAB>the text of the
#                          current-text field
#   atspi_tree.py key KEY  presses KEY, waits until another row is selected
#                          and focused (20 s at most) and prints it as
#                          "current" does; exits 1 when none was
#   atspi_tree.py watch TEXT SECONDS NEXT
#                          follows the current-text field's changes as its
#                          text events tell them (none is missed, however
#                          slowly this script runs; start it before the
#                          reading, it prints "ready" once it listens) until
#                          it shows TEXT; prints every text shown and exits 1
#                          when a text that begins with NEXT (the next
#                          heading's) came first or the time ran out
# The tree is the player's "tree table" on the screen (else the first one),
# the field its "text" named "Aktuelle Textzeile".
import subprocess
import sys
import time

import pyatspi

import atspi_common

FIELD = "Aktuelle Textzeile"


def find(node, role, name=None):
    return atspi_common.find(node, lambda n: n.getRoleName() == role and (name is None or n.name == name))


def player():
    return atspi_common.application()


def tree():
    # The tree in use: one on the screen (docked, or in the open panel)
    # before a hidden one.
    shown = atspi_common.find(player(), lambda n: n.getRoleName() == "tree table"
                              and n.getState().contains(pyatspi.STATE_SHOWING))
    return shown or find(player(), "tree table")


def rows(table):
    # A row is a cell holding the row's cells (the icon's and the text's).
    return [c for c in (table.getChildAtIndex(i) for i in range(table.childCount))
            if c is not None and c.getRoleName() == "table cell"]


def text_of(row):
    for j in range(row.childCount):
        cell = row.getChildAtIndex(j)
        if cell.name:
            return cell.name
    return row.name or ""


def states(row):
    return row.getState()


def level(row, table):
    # As a screen reader reckons it: the chain of "node child of" relations.
    depth, node = 1, row
    for _ in range(16):
        parent = None
        for relation in node.getRelationSet():
            if relation.getRelationType() == pyatspi.RELATION_NODE_CHILD_OF and relation.getNTargets() > 0:
                parent = relation.getTarget(0)
        if parent is None or parent == table or parent.getRoleName() != "table cell":
            return depth
        depth, node = depth + 1, parent
    return depth


def expand_all(table):
    for _ in range(1000):
        closed = [r for r in rows(table)
                  if states(r).contains(pyatspi.STATE_EXPANDABLE) and not states(r).contains(pyatspi.STATE_EXPANDED)]
        if not closed:
            return True
        action = closed[0].queryAction()
        for k in range(action.nActions):
            if action.getName(k) == "expand or contract":
                action.doAction(k)
        deadline = time.time() + 10
        while time.time() < deadline and not states(closed[0]).contains(pyatspi.STATE_EXPANDED):
            time.sleep(0.05)
    return False


def selected(table):
    for row in rows(table):
        if states(row).contains(pyatspi.STATE_SELECTED):
            return row
    return None


def field_text():
    field = find(player(), "text", FIELD)
    if field is None:
        return ""
    try:
        return field.queryText().getText(0, -1)
    except Exception:
        return ""


def current(table):
    row = selected(table)
    return (text_of(row) if row else ""), field_text()


def watch(wanted_text, seconds, next_heading):
    from gi.repository import GLib
    field = find(player(), "text", FIELD)
    if field is None:
        print("no current-text field")
        return 2
    outcome = [1]

    def judge(text):
        print(text, flush=True)
        if wanted_text in text:
            outcome[0] = 0
            pyatspi.Registry.stop()
        elif next_heading and text.startswith(next_heading):
            pyatspi.Registry.stop()

    def on_insert(event):
        if outcome[0] == 1 and event.source == field and isinstance(event.any_data, str):
            judge(event.any_data)

    pyatspi.Registry.registerEventListener(on_insert, "object:text-changed:insert")
    print("ready", flush=True)
    judge(field_text())
    if outcome[0] == 0:
        return 0
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    return outcome[0]


def main():
    table = tree()
    if table is None:
        print("no heading tree")
        return 2
    command = sys.argv[1]
    if command == "rows":
        if not expand_all(table):
            print("the tree did not expand")
            return 1
        for row in rows(table):
            flags = ("s" if states(row).contains(pyatspi.STATE_SELECTED) else "") + (
                "f" if states(row).contains(pyatspi.STATE_FOCUSED) else "")
            print("%d\t%s\t%s" % (level(row, table), text_of(row), flags))
        return 0
    if command == "current":
        print("%s\t%s" % current(table))
        return 0
    if command == "key":
        before = selected(table)
        subprocess.run(["xdotool", "key", sys.argv[2]], check=False)
        deadline = time.time() + 20
        while time.time() < deadline:
            row = selected(table)
            if row is not None and row != before and states(row).contains(pyatspi.STATE_FOCUSED):
                print("%s\t%s" % current(table))
                return 0
            time.sleep(0.05)
        print("%s\t%s" % current(table))
        return 1
    if command == "watch":
        return watch(sys.argv[2], float(sys.argv[3]), sys.argv[4])
    return 2


sys.exit(main())
