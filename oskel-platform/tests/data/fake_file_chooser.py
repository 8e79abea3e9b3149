#!/usr/bin/python3
"""A stand-in FileChooser portal on the test's private bus.

The first argument chooses the answer to OpenFile/SaveFile:
  uri:URI        code 0 with "uris" [URI]
  code:N         code N, no results
  other-handle   replies with another request path and answers there (uri file:///x)
  silent         never answers (Close on the request prints "closed PATH")
  no-reply       never replies to the call at all
Prints "ready", then for each call one line: METHOD PARENT TITLE KEY=VALUE...
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PATH = "/org/freedesktop/portal/desktop"
REQUEST = "org.freedesktop.portal.Request"
mode = sys.argv[1]
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
keep = []


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        print("closed " + self._object_path, flush=True)


def show(value):
    if isinstance(value, dbus.Array) and value.signature == "y":
        return repr(bytes(value))
    if isinstance(value, dbus.Array):
        return "[" + ",".join(show(v) for v in value) + "]"
    if isinstance(value, dbus.Struct):
        return "(" + ",".join(show(v) for v in value) + ")"
    return str(value)


def answer(method, parent, title, options, sender, reply, error):
    print(" ".join([method, parent or "-", title] +
                   ["%s=%s" % (k, show(options[k])) for k in sorted(options)]), flush=True)
    token = str(options["handle_token"])
    path = PATH + "/request/" + sender.lstrip(":").replace(".", "_") + "/" + token
    if mode == "no-reply":
        keep.append((reply, error))
        return
    if mode == "other-handle":
        path = PATH + "/request/elsewhere/" + token
    request = Request(bus, path)
    keep.append(request)
    reply(dbus.ObjectPath(path))
    if mode.startswith("uri:"):
        results = {"uris": dbus.Array([mode[4:]], signature="s")}
        GLib.idle_add(lambda: request.Response(dbus.UInt32(0), results) and False)
    elif mode.startswith("code:"):
        GLib.idle_add(lambda: request.Response(dbus.UInt32(int(mode[5:])), {}) and False)
    elif mode == "other-handle":
        # Like the portals that answer only after the user acted: the caller
        # has subscribed to the returned handle by then.
        results = {"uris": dbus.Array(["file:///x"], signature="s")}
        GLib.timeout_add(300, lambda: request.Response(dbus.UInt32(0), results) and False)


class Chooser(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender", async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender, reply, error):
        answer("OpenFile", parent, title, options, sender, reply, error)

    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender", async_callbacks=("reply", "error"))
    def SaveFile(self, parent, title, options, sender, reply, error):
        answer("SaveFile", parent, title, options, sender, reply, error)


name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
chooser = Chooser(bus, PATH)
print("ready", flush=True)
GLib.MainLoop().run()
