#!/usr/bin/env python3
"""Prints, as JSON, the live regions that the accessibility tree shows for one process:
[{"role": ..., "live": ..., "text": ...}, ...] in tree order, where live is the
region's politeness ("assertive", "polite") and text what it reads out.
Usage: a11y_live_lines.py PID"""
import json
import sys

from a11y_walk import live_of, text_of, walk


def main():
    out = []

    def visit(node):
        live = live_of(node)
        if not live:
            return False
        out.append({"role": node.getRoleName(), "live": live, "text": text_of(node)})
        return True

    walk(int(sys.argv[1]), visit)
    json.dump(out, sys.stdout)


main()
