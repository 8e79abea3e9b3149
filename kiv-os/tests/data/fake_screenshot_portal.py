#!/usr/bin/python3
"""A stand-in for the desktop portal's Screenshot on the test's private bus.

Answers Screenshot with the mode given as the first argument:
  uri:URI    code 0 with results {"uri": URI}
  code:N     code N with no results
  no-uri     code 0 with results {"uri": an object path}
  error:NAME an error reply named NAME
Prints "ready" once the name is owned, then one line per call: the request
path it answered on, the parent window and the options, sorted; and
"closed PATH" for every Close of a request.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REQUEST = "org.freedesktop.portal.Request"

mode = sys.argv[1]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        print("closed " + self._object_path, flush=True)


class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}",
                         out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent, options, sender):
        if mode.startswith("error:"):
            raise dbus.exceptions.DBusException("not now", name=mode[6:])
        token = str(options["handle_token"])
        path = PATH + "/request/" + sender.lstrip(":").replace(".", "_") + "/" + token
        shown = ",".join("%s=%s" % (k, repr(bool(v)) if isinstance(v, dbus.Boolean) else str(v))
                         for k, v in sorted(options.items()))
        print("%s parent=%r %s" % (path, str(parent), shown), flush=True)
        request = Request(bus, path)
        code, results = 0, dbus.Dictionary({}, signature="sv")
        if mode.startswith("uri:"):
            results["uri"] = dbus.String(mode[4:])
        elif mode.startswith("code:"):
            code = int(mode[5:])
        elif mode == "no-uri":
            results["uri"] = dbus.ObjectPath("/not/a/string")
        GLib.idle_add(lambda: request.Response(dbus.UInt32(code), results) and False)
        return dbus.ObjectPath(path)


name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
portal = Portal(bus, PATH)
print("ready", flush=True)
GLib.MainLoop().run()
