#!/usr/bin/env python3
"""Reads every node of one process's accessibility tree as screen readers, magnifiers
and inspection tools do: its role, name, states and extents, and, where it has a text
interface, its text, caret offset and selections. Prints, as JSON,
{"nodes": N, "texts": M, "failed": [...], "fields": [...]}: the nodes read, those
whose text interface was read, the reads that failed ({"role", "name", "error"}) and
the editable text fields in tree order ({"role", "name", "placeholder", "computed_role"}).
Usage: a11y_read_all.py PID"""
import json
import sys

import pyatspi

from a11y_walk import walk


def attributes_of(node):
    out = {}
    for pair in node.getAttributes() or []:
        key, _, value = pair.partition(":")
        out[key] = value
    return out


def read_text(node):
    """Reads the node's text interface; False when it has none."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return False
    text.getText(0, text.characterCount)
    _ = text.caretOffset
    for index in range(text.getNSelections()):
        text.getSelection(index)
    return True


def read_extents(node):
    try:
        node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        pass


def main():
    out = {"nodes": 0, "texts": 0, "failed": [], "fields": []}

    def visit(node):
        out["nodes"] += 1
        role = node.getRoleName()
        name = node.name
        try:
            states = node.getState()
            read_extents(node)
            if read_text(node):
                out["texts"] += 1
        except Exception as error:
            out["failed"].append({"role": role, "name": name, "error": str(error)[:200]})
            return False
        if states.contains(pyatspi.STATE_EDITABLE):
            attributes = attributes_of(node)
            out["fields"].append({
                "role": role,
                "name": name,
                "placeholder": attributes.get("placeholder-text"),
                "computed_role": attributes.get("computed-role"),
            })
        return False

    walk(int(sys.argv[1]), visit)
    json.dump(out, sys.stdout)


main()
