#!/usr/bin/python3
"""A stand-in Settings portal on the test's private bus.

  read:N     only Read (as xdg-desktop-portal 1.16), the value wrapped twice
  readone:N  ReadOne as well
A third part, ":on" or ":off", also serves org.gnome.desktop.interface
enable-animations. Each line "NAMESPACE KEY N" on standard input sends
SettingChanged with that namespace, key and value (u; a boolean for
enable-animations), then prints "sent". Prints "ready" first.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SETTINGS = "org.freedesktop.portal.Settings"
mode, value, *animations = sys.argv[1].split(":")
DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def lookup(namespace, key):
    if animations and (namespace, key) == ("org.gnome.desktop.interface", "enable-animations"):
        return dbus.Boolean(animations[0] == "on")
    if namespace != "org.freedesktop.appearance" or key != "color-scheme":
        raise dbus.exceptions.DBusException("no such key",
                                            name="org.freedesktop.portal.Error.NotFound")
    return dbus.UInt32(int(value))


class Settings(dbus.service.Object):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The reply's v holds another v: 1.16 answers Read that way.
        found = lookup(namespace, key)
        return type(found)(found, variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass


class SettingsOne(Settings):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        return lookup(namespace, key)


name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus, do_not_queue=True)
portal = (SettingsOne if mode == "readone" else Settings)(bus, "/org/freedesktop/portal/desktop")


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        GLib.MainLoop().quit()
        sys.exit(0)
    namespace, key, number = line.split()
    if key == "enable-animations":
        portal.SettingChanged(namespace, key, dbus.Boolean(number != "0"))
    else:
        portal.SettingChanged(namespace, key, dbus.UInt32(int(number)))
    bus.flush()
    print("sent", flush=True)
    return True


GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print("ready", flush=True)
GLib.MainLoop().run()
