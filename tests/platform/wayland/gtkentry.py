#!/usr/bin/env python3
"""A native Wayland GTK window with one text entry, the program in front for the Wayland tests.

Usage: gtkentry.py TITLE. Prints "ready" once the entry has the keyboard focus, then
"text <JSON string>" after every change of the entry's text; ends when standard input closes.
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    window = Gtk.Window(title=sys.argv[1])
    window.set_default_size(400, 80)
    entry = Gtk.Entry()
    window.add(entry)

    def changed(_entry):
        print("text " + json.dumps(entry.get_text()), flush=True)

    entry.connect("changed", changed)
    said = []

    def focused(*_args):
        if entry.has_focus() and window.is_active() and not said:
            said.append(True)
            print("ready", flush=True)

    window.connect("notify::is-active", focused)
    entry.connect("focus-in-event", focused)
    window.connect("destroy", Gtk.main_quit)

    def stdin_closed(_source, _condition):
        Gtk.main_quit()
        return False

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, stdin_closed)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
