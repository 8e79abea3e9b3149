/*
 * Shows a tray icon through the StatusNotifierItem D-Bus interface, on a thread of its own.
 * create() opens the session bus, starts the thread and waits until it has built its Item, which
 * claims a bus name, exports the item and its menu, and registers with the watcher. From then on a
 * setter leaves its value in Shared, raises the pending flag and wakes the loop; the bus thread
 * collects it in apply_pending(). The D-Bus objects and the values they serve are thereby used
 * from one thread and need no lock. The callbacks in StatusNotifierEvents run on that thread as
 * well, not on the caller's.
 */
#include "dbus/status_notifier.h"

#include <sdbus-c++/Error.h>
#include <sdbus-c++/IObject.h>
#include <sdbus-c++/IProxy.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <utility>

#include "dbus/bus_loop.h"
#include "dbus_menu.h"

namespace kiv::dbus {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr std::chrono::seconds kRegisterLimit{5};

using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;

// An icon without pixels gives an empty list instead of one entry with no data.
std::vector<Pixmap> pixmaps(const IconImage& icon) {
  if (icon.rgba.empty()) return {};
  return {Pixmap(std::int32_t(icon.width), std::int32_t(icon.height), argb32_big_endian(icon))};
}

}  // namespace

// Accepts sides from 1 to 1024 and exactly four bytes per pixel: a 22 by 22 icon needs 1936 bytes.
Result<IconImage> make_icon_image(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                  std::uint32_t height) {
  if (width == 0 || height == 0 || width > 1024 || height > 1024 ||
      rgba.size() != std::size_t(width) * height * 4)
    return fail(ErrorKind::invalid_input, "tray icon: pixel count does not match its size");
  return IconImage{width, height, std::move(rgba)};
}

// Moves alpha from last to first in each pixel: the bytes 10 20 30 FF become FF 10 20 30. Writing
// single bytes keeps the result the same on any host byte order.
std::vector<std::uint8_t> argb32_big_endian(const IconImage& icon) {
  std::vector<std::uint8_t> out(icon.rgba.size());
  // The bound i + 3 stops before an incomplete last pixel, whose output bytes stay zero.
  for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
    out[i] = icon.rgba[i + 3];
    out[i + 1] = icon.rgba[i];
    out[i + 2] = icon.rgba[i + 1];
    out[i + 3] = icon.rgba[i + 2];
  }
  return out;
}

// Rewrites '&' mnemonics into the '_' form of dbusmenu. "&&" stands for a plain ampersand, and a
// real underscore is doubled so that it is not taken for a mnemonic: "Cut && &Paste_1" becomes
// "Cut & _Paste__1". A single '&' at the very end marks nothing and is dropped.
std::string dbusmenu_label(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (c == '_') {
      out += "__";
    } else if (c != '&') {
      out += c;
    } else if (i + 1 < label.size() && label[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (i + 1 < label.size()) {
      out += '_';
    }
  }
  return out;
}

// What the caller's thread hands to the bus thread.
struct StatusNotifier::Shared {
  std::unique_ptr<BusLoop> loop;
  std::mutex mutex;
  // Each of these slots holds the newest value not yet applied. Two titles set in quick succession
  // can therefore lead to one NewTitle signal carrying the second.
  std::optional<std::vector<NativeMenuItem>> menu;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  std::optional<IconImage> icon;
  // These flags are atomic because they are read without the mutex, in the loop's wait condition
  // and in registered().
  std::atomic<bool> pending{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> registered{false};
};

namespace {

// Everything the bus thread owns.
class Item {
 public:
  Item(BusLoop& loop, std::string bus_name, StatusNotifierSpec spec, StatusNotifierEvents events,
       std::shared_ptr<StatusNotifier::Shared> shared)
      : m_bus_name(std::move(bus_name)),
        m_id(std::move(spec.id)),
        m_title(std::move(spec.title)),
        m_tooltip(std::move(spec.tooltip)),
        m_icon(std::move(spec.icon)),
        m_shared(std::move(shared)) {
    auto& connection = loop.connection();
    // The name is claimed first because registration passes it to the watcher, and both objects
    // are exported before that, so a host that reacts at once finds them complete.
    connection.requestName(m_bus_name);
    m_menu = std::make_unique<DbusMenu>(connection, std::move(spec.menu), std::move(events.chosen));
    m_object = sdbus::createObject(connection, "/StatusNotifierItem");
    export_item(std::move(events.activated));
    m_watcher = sdbus::createProxy(connection, kWatcherName, "/StatusNotifierWatcher");
    m_watcher->finishRegistration();
    // A new watcher (a panel restarted, or a host started after us) knows
    // nothing of the item until it registers again.
    m_owner_match = connection.addMatch(
        std::string("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                    "member='NameOwnerChanged',arg0='") +
            kWatcherName + "'",
        [this](sdbus::Message& message) {
          // The match already filters on the watcher's name, so only the new owner matters here;
          // an empty one means the watcher has left the bus.
          std::string name, old_owner, new_owner;
          message >> name >> old_owner >> new_owner;
          if (new_owner.empty())
            m_shared->registered = false;
          else
            register_with_watcher();
        });
    // Needed for a watcher that is already running, as the match reports only changes of owner.
    register_with_watcher();
  }

  // Takes over what the setters left; runs on the bus thread.
  void apply_pending() {
    // The lock covers just the taking of values. Sending signals under it would hold up the
    // setters on the caller's thread.
    std::unique_lock lock(m_shared->mutex);
    m_shared->pending = false;
    // Moving out of an optional leaves it engaged, so exchange is used to empty the slot;
    // otherwise the next round would apply a moved-from value again.
    auto menu = std::exchange(m_shared->menu, std::nullopt);
    auto title = std::exchange(m_shared->title, std::nullopt);
    auto tooltip = std::exchange(m_shared->tooltip, std::nullopt);
    auto icon = std::exchange(m_shared->icon, std::nullopt);
    lock.unlock();
    // The menu sends its own LayoutUpdated signal.
    if (menu) m_menu->replace(std::move(*menu));
    if (title) {
      // The value is stored before the signal goes out, because hosts respond to the signal by
      // reading the property.
      m_title = std::move(*title);
      m_object->emitSignal("NewTitle").onInterface(kItemInterface);
    }
    if (tooltip) {
      m_tooltip = std::move(*tooltip);
      m_object->emitSignal("NewToolTip").onInterface(kItemInterface);
    }
    if (icon) {
      m_icon = std::move(*icon);
      m_object->emitSignal("NewIcon").onInterface(kItemInterface);
    }
  }

 private:
  // The getters read the members at the time of the request, so later changes need no new
  // registration.
  void export_item(std::function<void()> activated) {
    auto& o = *m_object;
    auto text = [&](const char* name, std::function<std::string()> get) {
      o.registerProperty(name).onInterface(kItemInterface).withGetter(std::move(get));
    };
    text("Category", [] { return "ApplicationStatus"; });
    text("Id", [this] { return m_id; });
    text("Title", [this] { return m_title; });
    text("Status", [] { return "Active"; });
    text("IconName", [] { return ""; });
    text("OverlayIconName", [] { return ""; });
    text("AttentionIconName", [] { return ""; });
    text("AttentionMovieName", [] { return ""; });
    o.registerProperty("WindowId").onInterface(kItemInterface).withGetter([] {
      return std::int32_t{0};
    });
    o.registerProperty("IconPixmap").onInterface(kItemInterface).withGetter([this] {
      return pixmaps(m_icon);
    });
    o.registerProperty("OverlayIconPixmap").onInterface(kItemInterface).withGetter([] {
      return std::vector<Pixmap>{};
    });
    o.registerProperty("AttentionIconPixmap").onInterface(kItemInterface).withGetter([] {
      return std::vector<Pixmap>{};
    });
    o.registerProperty("ToolTip").onInterface(kItemInterface).withGetter([this] {
      // The text travels as the tooltip's title; the tooltip brings no icon of its own.
      return ToolTip(std::string(), std::vector<Pixmap>{}, m_tooltip, std::string());
    });
    // Tells hosts that a primary click should call Activate instead of opening the menu.
    o.registerProperty("ItemIsMenu").onInterface(kItemInterface).withGetter([] { return false; });
    o.registerProperty("Menu").onInterface(kItemInterface).withGetter([] {
      // This has to be the path at which DbusMenu creates its object.
      return sdbus::ObjectPath("/MenuBar");
    });
    o.registerMethod("Activate")
        .onInterface(kItemInterface)
        .implementedAs([activated = std::move(activated)](std::int32_t, std::int32_t) {
          // The click position is ignored, and an empty callback makes the click do nothing.
          if (activated) activated();
        });
    // This method and the two after it reply without acting, so a host calling them gets no
    // unknown-method error.
    o.registerMethod("SecondaryActivate")
        .onInterface(kItemInterface)
        .implementedAs([](std::int32_t, std::int32_t) {});
    o.registerMethod("ContextMenu")
        .onInterface(kItemInterface)
        .implementedAs([](std::int32_t, std::int32_t) {});
    o.registerMethod("Scroll")
        .onInterface(kItemInterface)
        .implementedAs([](std::int32_t, const std::string&) {});
    for (const char* name :
         {"NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"})
      o.registerSignal(name).onInterface(kItemInterface);
    o.registerSignal("NewStatus").onInterface(kItemInterface).withParameters<std::string>();
    o.finishRegistration();
  }

  // Sends the registration without waiting, so a slow watcher does not stall the bus thread. The
  // outcome reaches the registered flag later, when the loop dispatches the reply or the timeout.
  void register_with_watcher() {
    auto call = m_watcher->createMethodCall(kWatcherName, "RegisterStatusNotifierItem");
    call << m_bus_name;
    // A weak pointer keeps a pending call from prolonging the life of Shared, which owns the loop
    // the call runs on.
    std::weak_ptr<StatusNotifier::Shared> shared = m_shared;
    m_watcher->callMethod(
        call,
        [shared](sdbus::MethodReply&, const sdbus::Error* error) {
          if (auto s = shared.lock()) s->registered = error == nullptr;
        },
        std::chrono::duration_cast<std::chrono::microseconds>(kRegisterLimit).count());
  }

  std::string m_bus_name;
  std::string m_id;
  std::string m_title;
  std::string m_tooltip;
  IconImage m_icon;
  // Members are destroyed in reverse order, so the match, the proxy and the exported objects below
  // go before the shared state and the texts their handlers read.
  std::shared_ptr<StatusNotifier::Shared> m_shared;
  std::unique_ptr<DbusMenu> m_menu;
  std::unique_ptr<sdbus::IObject> m_object;
  std::unique_ptr<sdbus::IProxy> m_watcher;
  sdbus::Slot m_owner_match;
};

// The process id separates processes and the counter separates icons within one: process 4242 gets
// the endings "-4242-0", then "-4242-1".
std::string next_bus_name() {
  static std::atomic<unsigned> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

}  // namespace

StatusNotifier::StatusNotifier(std::shared_ptr<Shared> shared, std::string bus_name)
    : m_shared(std::move(shared)), m_bus_name(std::move(bus_name)) {}

Result<std::unique_ptr<StatusNotifier>> StatusNotifier::create(StatusNotifierSpec spec,
                                                               StatusNotifierEvents events) {
  auto shared = std::make_shared<Shared>();
  shared->loop = KIV_TRY(BusLoop::open_session());
  std::unique_ptr<StatusNotifier> notifier(new StatusNotifier(shared, next_bus_name()));

  std::promise<Result<void>> started;
  auto ready = started.get_future();
  notifier->m_thread =
      std::jthread([shared, name = notifier->m_bus_name, spec = std::move(spec),
                    events = std::move(events), started = std::move(started)]() mutable {
        BusLoop& loop = *shared->loop;
        // Lives on the bus thread's stack, so the item is built, used and destroyed there. It is
        // optional so that construction can sit inside the try block.
        std::optional<Item> item;
        try {
          item.emplace(loop, name, std::move(spec), std::move(events), shared);
        } catch (const sdbus::Error& e) {
          started.set_value(fail(ErrorKind::unsupported, "tray: " + e.getMessage()));
          return;
        }
        started.set_value({});
        while (!shared->stop) {
          // The hour is merely an upper bound; setters and the destructor end the wait through
          // wake().
          loop.run_until([&] { return shared->stop || shared->pending; },
                         std::chrono::steady_clock::now() + std::chrono::hours(1));
          if (loop.broken()) break;
          try {
            // apply_pending() lowers the flag before it sends anything, so a failed signal leads
            // back to waiting and not into a busy loop.
            if (shared->pending) item->apply_pending();
          } catch (const sdbus::Error&) {
            // A signal that could not be sent: hosts read the properties again
            // at the next change.
            continue;
          }
        }
      });
  // Blocks until the thread has reported, so a failed start reaches the caller as an error from
  // create().
  KIV_TRY(ready.get());
  return notifier;
}

StatusNotifier::~StatusNotifier() {
  // The flag must be up before the wake, or the loop could find its condition still false and go
  // back to waiting.
  m_shared->stop = true;
  m_shared->loop->wake();
  if (m_thread.joinable()) m_thread.join();
}

// Reports the latest known state. It can be false shortly after create(), while the watcher's
// reply is outstanding, and turns false again when the watcher goes away.
bool StatusNotifier::registered() const {
  return m_shared->registered;
}

// Replaces a menu still waiting to be applied. The value is stored before the flag is raised and
// the loop woken, so the bus thread finds it when it takes the mutex; the other setters keep the
// same order.
void StatusNotifier::set_menu(std::vector<NativeMenuItem> menu) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->menu = std::move(menu);
  m_shared->pending = true;
  m_shared->loop->wake();
}

void StatusNotifier::set_title(std::string title) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->title = std::move(title);
  m_shared->pending = true;
  m_shared->loop->wake();
}

void StatusNotifier::set_tooltip(std::string tooltip) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->tooltip = std::move(tooltip);
  m_shared->pending = true;
  m_shared->loop->wake();
}

void StatusNotifier::set_icon(IconImage icon) {
  std::lock_guard lock(m_shared->mutex);
  m_shared->icon = std::move(icon);
  m_shared->pending = true;
  m_shared->loop->wake();
}

}  // namespace kiv::dbus
