#!/usr/bin/env python3
"""Prints, as JSON, the live regions that the accessibility tree shows for one process:
[{"role": ..., "live": ..., "text": ...}, ...] in tree order, where live is the
region's politeness ("assertive", "polite") and text what it reads out.
Usage: a11y_live_lines.py PID"""
import json
import sys

import pyatspi


def attributes(node):
    out = {}
    for pair in node.getAttributes() or []:
        key, _, value = pair.partition(":")
        out[key] = value
    return out


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return node.name


def lines_under(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        live = attributes(node).get("live")
        if live:
            out.append({"role": node.getRoleName(), "live": live, "text": text_of(node)})
            return
        for index in range(node.childCount):
            lines_under(node.getChildAtIndex(index), depth + 1, out)
    except Exception:  # a node that went away while walking
        return


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    out = []
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                lines_under(app, 0, out)
        except Exception:
            continue
    json.dump(out, sys.stdout)


main()
