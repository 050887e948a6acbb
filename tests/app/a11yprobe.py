#!/usr/bin/python3
"""Prints the accessible objects of one application as the accessibility bus shows them to a
screen reader: one JSON object a line with role, name, description and the parent's name.

usage: a11yprobe.py APPLICATION-NAME [SECONDS]"""
import json
import sys
import time

import pyatspi


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.25)
    return None


def walk(node, parent_name, depth=0):
    if node is None or depth > 40:
        return
    print(json.dumps({"role": node.getRoleName(), "name": node.name,
                      "description": node.description, "parent": parent_name}))
    for child in node:
        walk(child, node.name, depth + 1)


def main():
    app = find_application(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 30)
    if app is None:
        print("no application " + sys.argv[1] + " on the accessibility bus", file=sys.stderr)
        return 1
    walk(app, "")
    return 0


if __name__ == "__main__":
    sys.exit(main())
