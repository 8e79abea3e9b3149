#!/usr/bin/python3
"""A stand-in for the desktop portal's RemoteDesktop on the test's private bus.

Arguments: the response code of Start, then the restore token Start returns
("-" for none). AvailableDeviceTypes is 1 (keyboard). Prints "ready" once the
name is owned, then one line per call:
  CreateSession <options without handle_token, sorted>
  SelectDevices <session> <options without handle_token, sorted>
  Start <session> parent=<parent>
  key <keysym> <state>
A key event for the keysym 0xdead is printed and then refused.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REQUEST = "org.freedesktop.portal.Request"
REMOTE = "org.freedesktop.portal.RemoteDesktop"

start_code = int(sys.argv[1])
restore_token = sys.argv[2]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        pass


def shown(options):
    return ",".join("%s=%s" % (k, str(v)) for k, v in sorted(options.items())
                    if k != "handle_token")


def answer(sender, options, code, results):
    token = str(options["handle_token"])
    path = PATH + "/request/" + sender.lstrip(":").replace(".", "_") + "/" + token
    request = Request(bus, path)
    GLib.idle_add(lambda: request.Response(dbus.UInt32(code),
                                           dbus.Dictionary(results, signature="sv")) and False)
    return dbus.ObjectPath(path)


class Portal(dbus.service.Object):
    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == REMOTE and name == "AvailableDeviceTypes":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property",
                                            name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method(REMOTE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        print("CreateSession " + shown(options), flush=True)
        session = PATH + "/session/" + sender.lstrip(":").replace(".", "_") + "/" + \
            str(options["session_handle_token"])
        return answer(sender, options, 0, {"session_handle": dbus.String(session)})

    @dbus.service.method(REMOTE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender):
        print("SelectDevices %s %s" % (session, shown(options)), flush=True)
        return answer(sender, options, 0, {})

    @dbus.service.method(REMOTE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender):
        print("Start %s parent=%r" % (session, str(parent)), flush=True)
        results = {"devices": dbus.UInt32(1)}
        if restore_token != "-":
            results["restore_token"] = dbus.String(restore_token)
        return answer(sender, options, start_code, results)

    @dbus.service.method(REMOTE, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        print("key %d %d" % (keysym, state), flush=True)
        if keysym == 0xdead:
            raise dbus.exceptions.DBusException("refused",
                                                name="org.freedesktop.DBus.Error.AccessDenied")


name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
portal = Portal(bus, PATH)
print("ready", flush=True)
GLib.MainLoop().run()
