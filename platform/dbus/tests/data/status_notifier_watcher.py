"""python3-dbusmock template: a StatusNotifierWatcher that accepts every
item. Tests read the registrations back with the mock's GetCalls."""
import dbus

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, "RegisterStatusNotifierItem", "s", "", "")
    mock.AddMethod(MAIN_IFACE, "RegisterStatusNotifierHost", "s", "", "")
    mock.AddProperty(MAIN_IFACE, "IsStatusNotifierHostRegistered", True)
    mock.AddProperty(MAIN_IFACE, "ProtocolVersion", dbus.Int32(0))
    mock.AddProperty(MAIN_IFACE, "RegisteredStatusNotifierItems", dbus.Array([], signature="s"))
