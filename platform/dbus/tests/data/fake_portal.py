#!/usr/bin/python3
"""A stand-in for the desktop portal on the test's private bus.

Owns org.freedesktop.portal.Desktop and serves GlobalShortcuts.CreateSession
with the answer chosen by the first argument:
  respond:N    Response code N from the expected request path (results echo the options)
  early:N      the Response is sent before the method reply
  spoof        another connection sends code 0 first; then the portal sends 1
  moved:N      the reply names another request path, and Response code N
               comes from there, repeated until it is closed (the client
               subscribes there only after the reply)
  silent       no Response at all
  error:NAME   an error reply named NAME
  slow:MS:N    the method replies after MS ms, and Response code N follows
               MS ms after the reply
Prints "ready" once the name is owned, and one line per Close call it sees.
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
        self.closed = True
        print("closed " + self._object_path, flush=True)

    closed = False

    def repeat(self, code, results):
        if self.closed:
            return False
        self.Response(dbus.UInt32(code), results)
        return True


class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.GlobalShortcuts", in_signature="a{sv}",
                         out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def CreateSession(self, options, sender, reply, error):
        try:
            answer = self.create_session(options, sender)
        except dbus.exceptions.DBusException as e:
            error(e)
            return
        if not mode.startswith("slow:"):
            reply(answer)
            return
        delay, code = (int(part) for part in mode[5:].split(":"))
        request = Request(bus, str(answer))
        results = dbus.Dictionary({"echo": options["handle_token"]}, signature="sv")

        def answer_later():
            reply(answer)
            GLib.timeout_add(delay, lambda: request.Response(dbus.UInt32(code), results) and False)
            return False

        GLib.timeout_add(delay, answer_later)

    def create_session(self, options, sender):
        if mode.startswith("error:"):
            raise dbus.exceptions.DBusException("refused here", name=mode[6:])
        token = str(options["handle_token"])
        path = PATH + "/request/" + sender.lstrip(":").replace(".", "_") + "/" + token
        if mode.startswith("slow:"):
            return dbus.ObjectPath(path)
        request = Request(bus, path)
        results = dbus.Dictionary({"echo": dbus.String(token)}, signature="sv")
        if mode.startswith("early:"):
            request.Response(dbus.UInt32(int(mode[6:])), results)
        elif mode.startswith("respond:"):
            GLib.idle_add(lambda: request.Response(dbus.UInt32(int(mode[8:])), results) and False)
        elif mode == "spoof":
            rogue = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)
            message = dbus.lowlevel.SignalMessage(path, REQUEST, "Response")
            message.append(dbus.UInt32(0), results, signature="ua{sv}")
            rogue.send_message(message)
            rogue.flush()
            GLib.timeout_add(200, lambda: request.Response(dbus.UInt32(1), results) and False)
        elif mode.startswith("moved:"):
            moved = Request(bus, PATH + "/request/elsewhere/" + token)
            GLib.timeout_add(50, moved.repeat, int(mode[6:]), results)
            return dbus.ObjectPath(PATH + "/request/elsewhere/" + token)
        return dbus.ObjectPath(path)


name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
portal = Portal(bus, PATH)
print("ready", flush=True)
GLib.MainLoop().run()
