"""Walks the accessibility tree of one process for the a11y_*.py scripts, and reads
its live regions."""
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


def attribute(node, name):
    """The value of the node's object attribute of this name, or None."""
    for pair in node.getAttributes() or []:
        key, _, value = pair.partition(":")
        if key == name:
            return value
    return None


def live_of(node):
    """The node's live-region politeness ("assertive", "polite"), or None."""
    return attribute(node, "live")


def text_of(node):
    """What the node reads out: its text, else its name."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return node.name
