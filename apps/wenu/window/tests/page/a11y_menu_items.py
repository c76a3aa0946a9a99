#!/usr/bin/env python3
"""Prints, as JSON, the menu items that the accessibility tree shows for one process:
[{"name": ..., "focusable": bool, "focused": bool, "enabled": bool}, ...] in tree order.
Usage: a11y_menu_items.py PID"""
import json
import sys

import pyatspi

from a11y_walk import walk


def main():
    out = []

    def visit(node):
        if node.getRole() != pyatspi.ROLE_MENU_ITEM:
            return False
        states = node.getState()
        out.append({
            "name": node.name,
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "focused": states.contains(pyatspi.STATE_FOCUSED),
            "enabled": states.contains(pyatspi.STATE_ENABLED),
        })
        return True

    walk(int(sys.argv[1]), visit)
    json.dump(out, sys.stdout)


main()
