"""python3-dbusmock template: a desktop portal backend for the real
xdg-desktop-portal frontend, serving Settings (Read only, as 1.16 asks of
backends) and GlobalShortcuts.CreateSession.

Parameters: "scheme" (the color-scheme value), "response" (the response
code CreateSession answers), "bound" (whether BindShortcuts reports the
shortcuts it was given as bound, or an empty list).
"""
import dbus

BUS_NAME = "org.freedesktop.impl.portal.Test"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.impl.portal.Settings"
SYSTEM_BUS = False


def load(mock, parameters):
    scheme = int(parameters.get("scheme", 0))
    code = int(parameters.get("response", 0))
    mock.AddMethod(MAIN_IFACE, "Read", "ss", "v",
                   "ret = dbus.UInt32(%d, variant_level=1) if args == ['org.freedesktop.appearance', "
                   "'color-scheme'] else None" % scheme)
    mock.AddMethod(MAIN_IFACE, "ReadAll", "as", "a{sa{sv}}", "ret = {}")
    mock.AddProperty(MAIN_IFACE, "version", dbus.UInt32(1))
    shortcuts = "org.freedesktop.impl.portal.GlobalShortcuts"
    mock.AddMethod(shortcuts, "CreateSession", "oosa{sv}", "ua{sv}",
                   "ret = (dbus.UInt32(%d), {})" % code)
    bound = "args[2]" if parameters.get("bound", True) else "dbus.Array([], signature='(sa{sv})')"
    mock.AddMethod(shortcuts, "BindShortcuts", "ooa(sa{sv})sa{sv}", "ua{sv}",
                   "ret = (dbus.UInt32(0), {'shortcuts': %s})" % bound)
    mock.AddProperty(shortcuts, "version", dbus.UInt32(1))
