#!/usr/bin/env python3
"""Prints, as JSON, the menu items that the accessibility tree shows for one process:
[{"name": ..., "focusable": bool, "focused": bool, "enabled": bool}, ...] in tree order.
Usage: a11y_menu_items.py PID"""
import json
import sys

import pyatspi


def items_under(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        role = node.getRole()
        if role == pyatspi.ROLE_MENU_ITEM:
            states = node.getState()
            out.append({
                "name": node.name,
                "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
                "focused": states.contains(pyatspi.STATE_FOCUSED),
                "enabled": states.contains(pyatspi.STATE_ENABLED),
            })
            return
        for index in range(node.childCount):
            items_under(node.getChildAtIndex(index), depth + 1, out)
    except Exception:  # a node that went away while walking
        return


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                items_under(app, 0, out)
        except Exception:
            continue
    json.dump(out, sys.stdout)


main()
