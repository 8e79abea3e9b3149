/*
 * Reads and owns the Wayland clipboard without a window, over a connection of its own.
 * `open_wayland_clipboard` collects the registry's globals, picks one of two data-control
 * protocols and starts a backend for it. Events keep the offers and the current selections up to
 * date; reads, writes and clears first dispatch what has arrived, then work on that state. What we
 * own is kept in memory and served on request, so `dispatch` must run whenever the descriptor is
 * readable. No lock guards the state; only the paste writers run on other threads, and they share
 * nothing but immutable bytes.
 */
#include "wayland_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "clipboard_bytes.h"
#include "wayland_api.h"
#include "wayland_client.h"
// After wayland_client.h, which routes the request stubs.
#include "ext-data-control-client-protocol.h"
#include "wlr-data-control-client-protocol.h"

namespace kiv::window::detail {

namespace {

using Clock = std::chrono::steady_clock;

// A peer that lets this long pass without a byte has given up.
constexpr auto kStepLimit = std::chrono::seconds(3);
// 268435456 bytes, the most a single read may gather in memory.
constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;

// The two data-control protocols are the same requests and events under two
// names; each gets a table of its calls, and one backend serves both.
#define KIV_DATA_CONTROL_PROTOCOL(Name, p)                                                         \
  struct Name {                                                                                    \
    using Manager = p##_manager_v1;                                                                \
    using Device = p##_device_v1;                                                                  \
    using Source = p##_source_v1;                                                                  \
    using Offer = p##_offer_v1;                                                                    \
    using DeviceListener = p##_device_v1_listener;                                                 \
    using SourceListener = p##_source_v1_listener;                                                 \
    using OfferListener = p##_offer_v1_listener;                                                   \
    static const wl_interface* manager_interface() { return &p##_manager_v1_interface; }           \
    static Source* create_source(Manager* m) { return p##_manager_v1_create_data_source(m); }      \
    static Device* get_device(Manager* m, wl_seat* s) {                                            \
      return p##_manager_v1_get_data_device(m, s);                                                 \
    }                                                                                              \
    static void destroy(Manager* m) { p##_manager_v1_destroy(m); }                                 \
    static void destroy(Device* d) { p##_device_v1_destroy(d); }                                   \
    static void destroy(Source* s) { p##_source_v1_destroy(s); }                                   \
    static void destroy(Offer* o) { p##_offer_v1_destroy(o); }                                     \
    static void set_selection(Device* d, Source* s) { p##_device_v1_set_selection(d, s); }         \
    static void set_primary(Device* d, Source* s) { p##_device_v1_set_primary_selection(d, s); }   \
    static void offer(Source* s, const char* mime) { p##_source_v1_offer(s, mime); }               \
    static void receive(Offer* o, const char* mime, int fd) { p##_offer_v1_receive(o, mime, fd); } \
    static void listen(Device* d, const DeviceListener* l, void* data) {                           \
      p##_device_v1_add_listener(d, l, data);                                                      \
    }                                                                                              \
    static void listen(Source* s, const SourceListener* l, void* data) {                           \
      p##_source_v1_add_listener(s, l, data);                                                      \
    }                                                                                              \
    static void listen(Offer* o, const OfferListener* l, void* data) {                             \
      p##_offer_v1_add_listener(o, l, data);                                                       \
    }                                                                                              \
  };
// The second argument is pasted into the generated names: `ext_data_control` becomes
// `ext_data_control_manager_v1` and so on.
KIV_DATA_CONTROL_PROTOCOL(ExtDataControl, ext_data_control)
KIV_DATA_CONTROL_PROTOCOL(WlrDataControl, zwlr_data_control)
#undef KIV_DATA_CONTROL_PROTOCOL

// Writes `data` into a paste's pipe on a thread of its own, so a slow
// reader never holds up the connection; gives up on a reader that stalls.
void send_in_background(std::shared_ptr<const WipedBytes> data, int fd) {
  // The thread is detached and may outlive the backend, so it holds its own reference to the bytes
  // and touches nothing else. A new copy during a slow paste cannot pull the data away.
  std::thread([data = std::move(data), fd] {
    // Takes over the descriptor, so each return closes it and the reader sees the end of the data.
    UniqueFd pipe(fd);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string_view left = data->bytes;
    while (!left.empty()) {
      pollfd ready{fd, POLLOUT, 0};
      int waited =
          ::poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(kStepLimit).count()));
      // No room within the limit of 3000 ms, or a reader that closed its end, ends the paste. The
      // limit starts anew for each piece, so a slow but steady reader gets everything.
      if (waited <= 0 || (ready.revents & (POLLERR | POLLHUP))) return;
      ssize_t written = write_without_sigpipe(fd, left.data(), left.size());
      if (written < 0 && errno != EAGAIN && errno != EINTR) return;
      // A pipe may take only part of the data; the rest waits for the next round.
      if (written > 0) left.remove_prefix(static_cast<std::size_t>(written));
    }
  }).detach();
}

// The value indexes the two-element arrays below, so it must be 0 or 1.
std::size_t index(Selection selection) {
  return static_cast<std::size_t>(selection);
}

template <class P>
class DataControlClipboard final : public ClipboardBackend {
 public:
  // Takes ownership of all four pointers, display included; the destructor releases them, also
  // when `start` fails.
  DataControlClipboard(wl_display* display, wl_registry* registry, wl_seat* seat,
                       typename P::Manager* manager)
      : m_display(display), m_registry(registry), m_seat(seat), m_manager(manager) {}

  // Proxies must go before the display they belong to, so the disconnect comes last.
  ~DataControlClipboard() override {
    for (auto& owned : m_owned)
      if (owned) P::destroy(owned->source);
    for (auto& [offer, mimes] : m_offers) P::destroy(offer);
    if (m_device) P::destroy(m_device);
    P::destroy(m_manager);
    wl_seat_destroy(m_seat);
    wl_registry_destroy(m_registry);
    wayland_client().display_disconnect(m_display);
  }

  Result<void> start() {
    // The listener is set before the roundtrip, which is when the compositor announces the present
    // selections. Without the roundtrip a first read would find the clipboard empty.
    m_device = P::get_device(m_manager, m_seat);
    P::listen(m_device, &kDeviceListener, this);
    if (wayland_client().display_roundtrip(m_display) < 0)
      return fail(ErrorKind::io, "the Wayland compositor closed the connection");
    return {};
  }

  // A broken connection gives -1, which poll ignores, so a caller does not spin on a dead
  // descriptor.
  int fd() const override { return m_broken ? -1 : wayland_client().display_get_fd(m_display); }

  // Handles whatever has arrived without ever waiting for more. Handlers run inside this call and
  // may change the offers, the selections and what we own.
  void dispatch() override {
    if (m_broken) return;
    const WaylandClientApi& wl = wayland_client();
    while (wl.display_prepare_read(m_display) != 0) wl.display_dispatch_pending(m_display);
    // Requests go out before the look at the socket, so the compositor is not left waiting for
    // them.
    wl.display_flush(m_display);
    pollfd ready{wl.display_get_fd(m_display), POLLIN, 0};
    // A successful prepare must be followed by exactly one read or cancel. Reading without input
    // could block, hence the poll with a zero timeout.
    if (::poll(&ready, 1, 0) > 0) {
      wl.display_read_events(m_display);
    } else {
      wl.display_cancel_read(m_display);
    }
    // read_events only queues the events; the handlers run here, and the flush after it sends the
    // requests they made.
    wl.display_dispatch_pending(m_display);
    wl.display_flush(m_display);
    // Display errors are fatal in Wayland, so the flag is never cleared.
    if (wl.display_get_error(m_display) != 0) m_broken = true;
  }

  // No timer is kept here; only input on the descriptor calls for a dispatch.
  int dispatch_timeout_ms() const override { return -1; }

  // The same five names under which `write` offers text.
  std::vector<std::string> text_targets() const override {
    return {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};
  }

  // What we own comes first, as its names are already at hand; otherwise they are the types the
  // other owner's offer announced.
  Result<std::vector<std::string>> targets(Selection selection) override {
    KIV_TRY(check());
    if (const auto& owned = m_owned[index(selection)]) {
      std::vector<std::string> names;
      for (const auto& [mime, data] : owned->forms) names.push_back(mime);
      return names;
    }
    typename P::Offer* offer = m_selection[index(selection)];
    if (!offer) return fail(ErrorKind::not_found, "the clipboard is empty");
    return m_offers[offer];
  }

  Result<std::string> read(Selection selection, const std::string& target) override {
    // Handles pending events first, so a selection that another program has just taken is no
    // longer answered from our memory.
    KIV_TRY(check());
    // Our own selection is read from memory: the compositor would only
    // bring the request back to us.
    if (const auto& owned = m_owned[index(selection)]) {
      auto form = owned->forms.find(target);
      if (form == owned->forms.end())
        return fail(ErrorKind::not_found, "the clipboard holds no " + target);
      return form->second->bytes;
    }
    typename P::Offer* offer = m_selection[index(selection)];
    if (!offer) return fail(ErrorKind::not_found, "the clipboard is empty");
    const auto& mimes = m_offers[offer];
    // Asked for a type it never offered, an owner may just close the pipe, which would look like
    // empty data.
    if (std::find(mimes.begin(), mimes.end(), target) == mimes.end())
      return fail(ErrorKind::not_found, "the clipboard holds no " + target);
    int ends[2];
    // Close-on-exec keeps a child process from inheriting the write end and holding off the end of
    // the data.
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(ErrorKind::io, "cannot make a pipe");
    UniqueFd from(ends[0]);
    // The request carries a duplicate of the write end, so ours can be closed after the flush. It
    // has to be: while it is open the pipe never reports its end and the read would run into its
    // time limit.
    P::receive(offer, target.c_str(), ends[1]);
    wayland_client().display_flush(m_display);
    ::close(ends[1]);
    std::string data = KIV_TRY(read_pipe(from.get()));
    // STRING stands for Latin-1 by X11 convention, so the bytes are converted: 0xE9 becomes the
    // two UTF-8 bytes of é. The unconverted copy is wiped, since it may hold a secret.
    if (target != "STRING") return data;
    std::string text = utf8_from_latin1(data);
    wipe_string(data);
    return text;
  }

  // Builds all the forms first, then announces them on a new source and makes it the selection.
  // The compositor later asks for a form through `on_send`, so the data must stay in `m_owned`
  // until then.
  Result<void> write(Selection selection, ClipboardOffer offer) override {
    KIV_TRY(check());
    if (selection == Selection::primary && !has_primary())
      return fail(ErrorKind::unsupported, "the compositor has no primary selection for us");
    Owned owned;
    auto add = [&owned](const char* mime, const std::shared_ptr<const WipedBytes>& data) {
      owned.forms.emplace(mime, data);
    };
    if (offer.text) {
      // Made first, because the next line moves the text away.
      auto latin1 = std::make_shared<const WipedBytes>(latin1_from_utf8(*offer.text));
      auto utf8 = std::make_shared<const WipedBytes>(std::move(*offer.text));
      // Four names share one buffer; only the reference count grows.
      for (const char* mime : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT"})
        add(mime, utf8);
      add("STRING", latin1);
    }
    if (offer.html) add("text/html", std::make_shared<const WipedBytes>(std::move(*offer.html)));
    if (offer.png)
      add("image/png",
          std::make_shared<const WipedBytes>(std::string(offer.png->begin(), offer.png->end())));
    if (!offer.files.empty())
      add("text/uri-list", std::make_shared<const WipedBytes>(file_uri_list(offer.files)));
    // A hint that clipboard managers may honour by not recording the entry; it is offered as one
    // more type next to the data.
    if (offer.sensitive)
      add("x-kde-passwordManagerHint", std::make_shared<const WipedBytes>("secret"));

    owned.source = P::create_source(m_manager);
    P::listen(owned.source, &kSourceListener, this);
    // Types must be offered before the source becomes a selection; the protocol forbids adding
    // them later.
    for (const auto& [mime, data] : owned.forms) P::offer(owned.source, mime.c_str());
    if (selection == Selection::clipboard)
      P::set_selection(m_device, owned.source);
    else
      P::set_primary(m_device, owned.source);
    // The old source goes only after the new one is set, so the selection is not empty in between.
    // Its entry must be gone before the new one is stored, or its proxy would leak.
    drop_owned(selection);
    m_owned[index(selection)] = std::move(owned);
    // Sent at once, as the caller may not dispatch for a while.
    wayland_client().display_flush(m_display);
    return {};
  }

  Result<void> clear(Selection selection) override {
    KIV_TRY(check());
    // A null source empties the selection, even one that another program owns. Without primary
    // support only our own record is dropped.
    if (selection == Selection::clipboard)
      P::set_selection(m_device, nullptr);
    else if (has_primary())
      P::set_primary(m_device, nullptr);
    drop_owned(selection);
    wayland_client().display_flush(m_display);
    return {};
  }

  // Wayland has no clipboard manager hand-over: what we own ends with us.
  void hand_over() override {}

 private:
  // A source with the data it promises, keyed by type. It does not destroy the source itself, so
  // whoever resets an entry must do that.
  struct Owned {
    typename P::Source* source = nullptr;
    std::map<std::string, std::shared_ptr<const WipedBytes>> forms;
  };

  Result<void> check() {
    dispatch();
    if (m_broken) return fail(ErrorKind::io, "the connection to the Wayland compositor broke");
    return {};
  }

  bool has_primary() const {
    // In the wlr protocol the primary selection came with version 2, and sending that request to a
    // version 1 object is a fatal protocol error. The ext protocol has had it from version 1. The
    // device takes its version from the manager.
    return wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_device)) >= 2 ||
           P::manager_interface() == ExtDataControl::manager_interface();
  }

  void drop_owned(Selection selection) {
    auto& owned = m_owned[index(selection)];
    if (owned) P::destroy(owned->source);
    owned.reset();
  }

  // Everything up to the writer's end, serving the connection meanwhile.
  Result<std::string> read_pipe(int fd) {
    std::string data;
    // The limit is for silence, not for the whole transfer: each piece that arrives sets it 3
    // seconds ahead again.
    auto deadline = Clock::now() + kStepLimit;
    for (;;) {
      // Rebuilt in each round, so the second entry's result stays 0 once it is left out of the
      // poll.
      std::array<pollfd, 2> fds = {pollfd{fd, POLLIN, 0},
                                   pollfd{wayland_client().display_get_fd(m_display), POLLIN, 0}};
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        wipe_string(data);
        return fail(ErrorKind::timed_out, "the clipboard's owner did not answer in time");
      }
      ::poll(fds.data(), m_broken ? 1 : 2, static_cast<int>(left.count()));
      // Serving the connection here keeps events flowing while the other owner takes its time. It
      // may replace the selection, but the pipe stays open and the read goes on.
      if (fds[1].revents & POLLIN) dispatch();
      // A hang-up counts as readable too: data may be left in the pipe, and the read returning 0
      // is what marks the end.
      if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) return data;
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        // Failed reads wipe what was gathered, as it may be part of a secret.
        wipe_string(data);
        return fail(ErrorKind::io, "cannot read the clipboard's data");
      }
      // Tested before the append, so the string never grows beyond the limit.
      if (data.size() + static_cast<std::size_t>(got) > kMaxReadBytes) {
        wipe_string(data);
        return fail(ErrorKind::invalid_input, "the clipboard's data is over 256 MiB");
      }
      data.append(buffer, static_cast<std::size_t>(got));
      deadline = Clock::now() + kStepLimit;
    }
  }

  // One offer may stand in both slots, so it is destroyed only when neither holds it. The erase
  // also guards against destroying it twice.
  void forget_offer(typename P::Offer* offer) {
    if (!offer || offer == m_selection[0] || offer == m_selection[1]) return;
    if (m_offers.erase(offer)) P::destroy(offer);
  }

  void on_selection(Selection selection, typename P::Offer* offer) {
    // The new offer is stored before the old one is let go; otherwise the old one would still
    // count as in use. A null offer means the selection is now empty.
    typename P::Offer* old = std::exchange(m_selection[index(selection)], offer);
    forget_offer(old);
  }

  static void on_data_offer(void* data, typename P::Device*, typename P::Offer* offer) {
    auto* self = static_cast<DataControlClipboard*>(data);
    // Creates an empty entry, which `on_offer_mime` fills. The compositor announces an offer, then
    // its types, then the selection that uses it, so the list is complete by the time it can be
    // read.
    self->m_offers[offer];
    // Must be set inside this handler, before the type events behind it are dispatched, or they
    // would be lost.
    P::listen(offer, &kOfferListener, self);
  }
  static void on_clipboard(void* data, typename P::Device*, typename P::Offer* offer) {
    static_cast<DataControlClipboard*>(data)->on_selection(Selection::clipboard, offer);
  }
  static void on_primary(void* data, typename P::Device*, typename P::Offer* offer) {
    static_cast<DataControlClipboard*>(data)->on_selection(Selection::primary, offer);
  }
  // The compositor has retired the device, so no further selections will come; the backend is
  // treated as broken from then on.
  static void on_finished(void* data, typename P::Device*) {
    static_cast<DataControlClipboard*>(data)->m_broken = true;
  }
  static void on_offer_mime(void* data, typename P::Offer* offer, const char* mime) {
    static_cast<DataControlClipboard*>(data)->m_offers[offer].emplace_back(mime);
  }
  // The descriptor is ours to close. A known type hands it to the writer thread; an unknown source
  // or type closes it at once, and the reader gets empty data.
  static void on_send(void* data, typename P::Source* source, const char* mime, int fd) {
    auto* self = static_cast<DataControlClipboard*>(data);
    for (const auto& owned : self->m_owned) {
      if (!owned || owned->source != source) continue;
      auto form = owned->forms.find(mime);
      if (form != owned->forms.end()) return send_in_background(form->second, fd);
    }
    ::close(fd);
  }
  // Another owner has replaced our selection. The entry is reset before the proxy is destroyed, so
  // `drop_owned` and the destructor do not destroy it a second time.
  static void on_cancelled(void* data, typename P::Source* source) {
    auto* self = static_cast<DataControlClipboard*>(data);
    for (auto& owned : self->m_owned) {
      if (owned && owned->source == source) owned.reset();
    }
    P::destroy(source);
  }

  // The handlers are matched by position, so they must follow the order of the generated struct:
  // offer, selection, finished, primary selection.
  static constexpr typename P::DeviceListener kDeviceListener = {on_data_offer, on_clipboard,
                                                                 on_finished, on_primary};
  static constexpr typename P::OfferListener kOfferListener = {on_offer_mime};
  static constexpr typename P::SourceListener kSourceListener = {on_send, on_cancelled};

  wl_display* m_display;
  wl_registry* m_registry;
  wl_seat* m_seat;
  typename P::Manager* m_manager;
  typename P::Device* m_device = nullptr;
  bool m_broken = false;
  // Owns the offer proxies: an entry is erased when its proxy is destroyed, and the destructor
  // destroys the rest.
  std::map<typename P::Offer*, std::vector<std::string>> m_offers;
  // Borrowed keys of `m_offers`, or null for an empty selection.
  std::array<typename P::Offer*, 2> m_selection{};
  // Set while we own the selection and empty otherwise; `targets` and `read` look here before they
  // turn to the offers.
  std::array<std::optional<Owned>, 2> m_owned;
};

// What the registry announced.
struct Globals {
  wl_registry* registry = nullptr;
  std::optional<std::pair<uint32_t, uint32_t>> seat, ext, wlr;  // name, version
};

void on_global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  auto* globals = static_cast<Globals*>(data);
  // With several seats the first one announced is used.
  if (std::strcmp(interface, "wl_seat") == 0 && !globals->seat) globals->seat = {name, version};
  if (std::strcmp(interface, "ext_data_control_manager_v1") == 0) globals->ext = {name, version};
  if (std::strcmp(interface, "zwlr_data_control_manager_v1") == 0) globals->wlr = {name, version};
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {on_global, on_global_remove};

template <class P>
Result<std::unique_ptr<ClipboardBackend>> start_with(wl_display* display, Globals& globals,
                                                     std::pair<uint32_t, uint32_t> manager,
                                                     uint32_t max_version) {
  // Version 1 is enough, as the seat is only passed on to the device request and none of its
  // events are used.
  auto* seat = static_cast<wl_seat*>(
      wl_registry_bind(globals.registry, globals.seat->first, &wl_seat_interface, 1));
  // Binding above the announced version is a protocol error, hence the minimum: a wlr manager
  // announced at 1 with a maximum of 2 is bound at 1 and has no primary selection, one announced
  // at 3 is bound at 2.
  auto* bound = static_cast<typename P::Manager*>(
      wl_registry_bind(globals.registry, manager.first, P::manager_interface(),
                       std::min(manager.second, max_version)));
  auto clipboard =
      std::make_unique<DataControlClipboard<P>>(display, globals.registry, seat, bound);
  // On failure the backend's destructor releases the proxies and the display.
  KIV_TRY(clipboard->start());
  return clipboard;
}

}  // namespace

Result<std::unique_ptr<ClipboardBackend>> open_wayland_clipboard() {
  KIV_TRY(load_wayland_client());
  const WaylandClientApi& wl = wayland_client();
  wl_display* display = wl.display_connect(nullptr);
  if (!display) return fail(ErrorKind::unsupported, "cannot connect to the Wayland compositor");
  Globals globals;
  globals.registry = wl_display_get_registry(display);
  wl_registry_add_listener(globals.registry, &kRegistryListener, &globals);
  // The registry's globals arrive during this roundtrip, so the fields can be judged only after
  // it. No backend exists yet, so this branch releases the registry and display itself.
  if (wl.display_roundtrip(display) < 0 || !globals.seat || (!globals.ext && !globals.wlr)) {
    wl_registry_destroy(globals.registry);
    wl.display_disconnect(display);
    return fail(
        ErrorKind::unsupported,
        "the Wayland compositor offers no clipboard protocol for programs without a window");
  }
  // When both protocols are offered, ext is preferred to wlr.
  if (globals.ext) return start_with<ExtDataControl>(display, globals, *globals.ext, 1);
  return start_with<WlrDataControl>(display, globals, *globals.wlr, 2);
}

}  // namespace kiv::window::detail
