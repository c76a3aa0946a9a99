"""Walks the accessibility tree of one process for the a11y_*.py scripts."""
import pyatspi


def walk(pid, visit):
    """Calls visit(node) for the nodes of the process's applications in tree order;
    the children of a node for which visit returns True are skipped. A node that goes
    away while walking ends the walk of its subtree."""

    def under(node, depth):
        if node is None or depth > 60:
            return
        try:
            if visit(node):
                return
            for index in range(node.childCount):
                under(node.getChildAtIndex(index), depth + 1)
        except Exception:
            return

    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                under(app, 0)
        except Exception:
            continue
