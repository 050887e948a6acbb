#!/usr/bin/python3
"""A desktop portal offering GlobalShortcuts on the bus at ADDRESS, for the shortcut tests.

Usage: portalmock.py ADDRESS. Prints "ready" once it owns org.freedesktop.portal.Desktop.
It grants every shortcut asked for and, a moment after binding, reports the first one as
pressed. Ends when standard input closes.
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"


def main():
    bus = Gio.DBusConnection.new_for_address_sync(
        sys.argv[1],
        Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def request_path(sender, token):
        return "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)

    def respond(sender, path, results):
        # The answer comes after the call returned, as the real portal's does.
        def emit():
            bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                            GLib.Variant("(ua{sv})", (0, results)))
            return False
        GLib.timeout_add(50, emit)

    def call(_conn, sender, _path, _iface, method, params, invocation):
        if method == "CreateSession":
            options = params.unpack()[0]
            path = request_path(sender, options["handle_token"])
            session = "/org/freedesktop/portal/desktop/session/%s/%s" % (
                sender[1:].replace(".", "_"), options["session_handle_token"])
            invocation.return_value(GLib.Variant("(o)", (path,)))
            respond(sender, path, {"session_handle": GLib.Variant("s", session)})
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = params.unpack()
            path = request_path(sender, options["handle_token"])
            invocation.return_value(GLib.Variant("(o)", (path,)))
            granted = GLib.Variant("a(sa{sv})", [(i, {"trigger_description": GLib.Variant(
                "s", "Ctrl+Alt+" + str(n))}) for n, (i, _p) in enumerate(shortcuts)])
            respond(sender, path, {"shortcuts": granted})

            def press():
                bus.emit_signal(sender, PATH, IFACE, "Activated",
                                GLib.Variant("(osta{sv})", (session, shortcuts[0][0], 1, {})))
                return False
            GLib.timeout_add(300, press)

    def get_property(*_args):
        return GLib.Variant("u", 1)

    bus.register_object(PATH, info, call, get_property, None)
    loop = GLib.MainLoop()

    def owned(*_args):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, owned, None)

    def stdin_closed(*_args):
        loop.quit()
        return False

    GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, stdin_closed)
    loop.run()


if __name__ == "__main__":
    main()
