# What the atspi_*.py scripts share: the running player's application
# object, and its accessible objects walked as a screen reader walks them.
# An object that goes away or does not answer while it is looked at is
# passed over with what lies below it.
import time

import pyatspi

PLAYER = "KEL Orvane"


def application(name=PLAYER):
    """The running application of that name over AT-SPI, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def each(node, depth_limit=40, depth=0, into_pages=True):
    """node and every object below it, in tree order (depth first); without
    into_pages, what lies inside a document frame (a web view's page) is left
    out: merely asking for it makes WebKit tell the whole page's tree to the
    bus from then on, one event per object, which a screen reader works
    through one by one."""
    if node is None or depth > depth_limit:
        return
    yield node
    try:
        if not into_pages and node.getRole() == pyatspi.ROLE_DOCUMENT_FRAME:
            return
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from each(child, depth_limit, depth + 1, into_pages)


def named(name, app_name=PLAYER):
    """The application's objects that carry that accessible name, labels
    left out, in tree order; None when the application is not there."""
    app = application(app_name)
    if app is None:
        return None
    found = []
    for node in each(app):
        try:
            if node.name == name and node.getRoleName() != "label":
                found.append(node)
        except Exception:
            pass
    return found


def find(node, matches, depth_limit=40, into_pages=True):
    """The first object at or below node for which matches(object) holds, or None."""
    for found in each(node, depth_limit, into_pages=into_pages):
        try:
            if matches(found):
                return found
        except Exception:
            pass
    return None


def wait_for_text_field(name, app_name=PLAYER):
    """The application's text object of that name, once it is there."""
    while True:
        field = find(
            application(app_name),
            lambda n: n.name == name and n.getRole() == pyatspi.ROLE_TEXT,
            into_pages=False,
        )
        if field is not None:
            return field
        time.sleep(0.2)
