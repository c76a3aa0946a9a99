#!/usr/bin/env python3
"""Prints what the accessibility events of one process put before the user in a live
region, one JSON object a line, as they come: {"event": "add", ...} for a live region
that appears, {"event": "text", ...} for text that enters one, each with the region's
"role", "live" (its politeness) and "text" (what it reads out). It first reads the
whole tree, as a screen reader reads a window, then prints "listening"; it ends when
its standard input ends.
Usage: a11y_announcements.py PID"""
import json
import os
import sys

import pyatspi
from gi.repository import GLib

from a11y_walk import attribute, live_of, text_of, walk


def main():
    pid = int(sys.argv[1])

    def show(kind, node, live):
        line = {"event": kind, "role": node.getRoleName(), "live": live, "text": text_of(node)}
        print(json.dumps(line), flush=True)

    def on_event(event):
        try:
            if event.source.get_application().get_process_id() != pid:
                return
            if event.type.startswith("object:children-changed:add"):
                live = live_of(event.any_data)
                if live:
                    show("add", event.any_data, live)
            else:
                live = live_of(event.source) or attribute(event.source, "container-live")
                if live:
                    show("text", event.source, live)
        except Exception:
            return  # a node that went away announces nothing

    def on_input(fd, condition):
        if not os.read(fd, 4096):
            pyatspi.Registry.stop()
            return False
        return True

    pyatspi.Registry.registerEventListener(
        on_event, "object:children-changed:add", "object:text-changed:insert")
    walk(pid, lambda node: False)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
    print("listening", flush=True)
    pyatspi.Registry.start()


main()
