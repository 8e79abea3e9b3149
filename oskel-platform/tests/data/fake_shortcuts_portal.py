#!/usr/bin/python3
"""A stand-in GlobalShortcuts portal on the test's private bus.

Owns org.freedesktop.portal.Desktop, answers CreateSession and BindShortcuts
at once with success (every shortcut bound), and keeps each session object
(also after it ended) so that every Close on it is seen. Prints "ready",
then "bound PATH" for each bind and "closed PATH" for each Session.Close.
Standard input: "end" emits Closed on the last session and prints "ended";
"ping" prints "pong" (after every line the calls before it printed); "quit"
prints "bye" and exits.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
objects = {}


def export(kind, path):
    if path in objects:
        objects[path].remove_from_connection()
    objects[path] = kind(bus, path)
    return objects[path]


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        pass


class Session(dbus.service.Object):
    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        print("closed " + self._object_path, flush=True)


last_session = None


def request_path(sender, options):
    return PATH + "/request/" + sender.lstrip(":").replace(".", "_") + "/" + str(
        options["handle_token"])


def answer(path, results):
    request = export(Request, path)
    GLib.idle_add(lambda: request.Response(dbus.UInt32(0), results) and False)
    return dbus.ObjectPath(path)


class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, name):
        return dbus.UInt32(1)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender):
        session = (PATH + "/session/" + sender.lstrip(":").replace(".", "_") + "/" +
                   str(options["session_handle_token"]))
        export(Session, session)
        results = dbus.Dictionary({"session_handle": dbus.String(session)}, signature="sv")
        return answer(request_path(sender, options), results)

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender):
        global last_session
        last_session = str(session)
        print("bound " + last_session, flush=True)
        results = dbus.Dictionary({"shortcuts": shortcuts}, signature="sv")
        return answer(request_path(sender, options), results)


def on_input(source, condition):
    line = sys.stdin.readline().strip()
    if line == "end":
        objects[last_session].Closed(dbus.Dictionary({}, signature="sv"))
        bus.flush()
        print("ended", flush=True)
        return True
    if line == "ping":
        print("pong", flush=True)
        return True
    print("bye", flush=True)
    sys.exit(0)


name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
portal = Portal(bus, PATH)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
GLib.MainLoop().run()
