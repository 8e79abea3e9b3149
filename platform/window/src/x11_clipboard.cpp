/*
 * Serves and reads the X11 CLIPBOARD and PRIMARY selections over an xcb connection of its own,
 * with an unmapped window as owner and requestor. A write stores one form per target and takes the
 * selection; other clients' requests then arrive as events, which handle answers from m_owned. A
 * read of a foreign selection has its owner put the data in a property on our window, and wait_for
 * goes on answering others meanwhile. Large contents leave in pieces tracked in m_outgoing.
 * Between calls, requests are answered when the loop runs dispatch.
 */
#include "x11_clipboard.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/secret_string.h"
#include "clipboard_bytes.h"
#include "xcb_clipboard_api.h"

namespace kiv::window::detail {

namespace {

using Clock = std::chrono::steady_clock;

// A peer that lets this long pass between two steps of a transfer has given up.
constexpr auto kStepLimit = std::chrono::seconds(3);
// The most a read accepts; a peer that sends more is refused, not followed.
constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;
// Pieces of an INCR transfer; a form over this is sent in pieces.
constexpr std::size_t kMaxPiece = std::size_t{256} << 10;
// How long the end waits for a clipboard manager to take the contents.
constexpr auto kHandOverLimit = std::chrono::seconds(1);

// xcb allocates events with malloc and leaves them to the caller, so they need free rather than
// delete.
struct EventFree {
  void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, EventFree>;

// The same for replies, which xcb also hands over as malloc memory; a null reply, meaning an error
// or a broken connection, is simply not freed.
template <class Reply>
struct ReplyFree {
  void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, ReplyFree<Reply>>;

// One representation of the contents, offered under its target atom. The bytes are shared, so a
// transfer in progress keeps them when a new write or a clear drops the ownership they came from.
struct Form {
  xcb_atom_t target = XCB_NONE;
  std::shared_ptr<const WipedBytes> data;
};

// What we hold for one selection while we own it.
struct Ownership {
  // Server time at which we took the selection. Requests stamped earlier are refused, and a
  // SelectionClear stamped earlier is ignored.
  xcb_timestamp_t time = 0;
  std::vector<Form> forms;
  // Keeps the contents out of hand_over; write also adds the password hint to the forms.
  bool sensitive = false;
};

// A form larger than one piece, on its way to a requestor.
struct Outgoing {
  // Requestor and property together identify a transfer: a requestor may have several running at
  // once, each through its own property.
  xcb_window_t requestor = XCB_NONE;
  xcb_atom_t property = XCB_NONE;
  // The target asked for, used as the property type of each piece; the announcement itself has the
  // type INCR.
  xcb_atom_t type = XCB_NONE;
  std::shared_ptr<const WipedBytes> data;
  // Bytes already written; the next piece starts here.
  std::size_t offset = 0;
  bool finished = false;  // the closing empty piece is written
  Clock::time_point last_step;
};

// Atoms interned once by connect. Their numbers are given out by the server, so they hold for this
// connection's server and can't be constants.
struct Atoms {
  xcb_atom_t clipboard, targets, multiple, timestamp, utf8_string, html, png, uri_list, incr,
      atom_pair, clipboard_manager, save_targets, password_hint, transfer, stamp;
};

// Index into m_owned, which has two slots; the values of Selection must therefore stay 0 and 1.
std::size_t selection_index(Selection selection) {
  return static_cast<std::size_t>(selection);
}

// The backend over one xcb connection. connect must succeed before anything else is called, since
// the other methods use its connection, window and atoms. Requests are mostly queued without
// waiting, so a method that ends without a round trip has to flush.
class X11Clipboard final : public ClipboardBackend {
 public:
  X11Clipboard(Library library, XcbClipboardApi api) : m_library(std::move(library)), m_x(api) {}
  ~X11Clipboard() override {
    // Runs before the members are destroyed, so libxcb is still loaded for this call. It also
    // covers a failed connect: xcb_connect returns an object to disconnect even on error.
    if (m_connection) m_x.xcb_disconnect(m_connection);
  }

  Result<void> connect();

  // After a break there is nothing left to poll, and -1 is an entry that poll ignores.
  int fd() const override { return m_broken ? -1 : m_x.xcb_get_file_descriptor(m_connection); }
  void dispatch() override;
  // A requestor that stalls sends no event to wake the loop. While transfers run, the loop
  // therefore wakes twice a second so that expire_outgoing can drop them; otherwise it may sleep
  // without limit.
  int dispatch_timeout_ms() const override { return m_outgoing.empty() ? -1 : 500; }
  Result<std::vector<std::string>> targets(Selection selection) override;
  Result<std::string> read(Selection selection, const std::string& target) override;
  std::vector<std::string> text_targets() const override { return {"UTF8_STRING", "STRING"}; }
  Result<void> write(Selection selection, ClipboardOffer offer) override;
  Result<void> clear(Selection selection) override;
  void hand_over() override;

 private:
  // PRIMARY is predefined in the X protocol and needs no interning, unlike CLIPBOARD.
  xcb_atom_t selection_atom(Selection selection) const {
    return selection == Selection::clipboard ? m_atoms.clipboard : xcb_atom_t{XCB_ATOM_PRIMARY};
  }
  Result<xcb_atom_t> intern(std::string_view name);
  std::string atom_name(xcb_atom_t atom);
  Result<void> check_connection();
  Result<Event> wait_for(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                         Clock::time_point deadline);
  Result<xcb_timestamp_t> server_time();
  Result<std::string> take_property();
  Result<std::string> convert(xcb_atom_t selection, xcb_atom_t target);
  std::vector<xcb_atom_t> offered_targets(const Ownership& owned) const;
  void forget_lost_ownership(Selection selection);

  void handle(const xcb_generic_event_t& event);
  void answer_request(const xcb_selection_request_event_t& request);
  bool answer_target(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                     const Ownership& owned);
  void answer_multiple(const xcb_selection_request_event_t& request, const Ownership& owned,
                       bool& answered);
  void send_notify(const xcb_selection_request_event_t& request, xcb_atom_t property);
  void continue_outgoing(xcb_window_t window, xcb_atom_t property);
  void expire_outgoing();

  Library m_library;
  XcbClipboardApi m_x;
  xcb_connection_t* m_connection = nullptr;
  xcb_window_t m_window = XCB_NONE;
  Atoms m_atoms{};
  // Largest property we write at once, in bytes; connect lowers it if the server takes smaller
  // requests.
  std::size_t m_piece = kMaxPiece;
  // Once set it stays set: check_connection then fails each time, and dispatch does nothing.
  bool m_broken = false;
  // Empty while another client, or nobody, owns that selection. It can lag behind the server until
  // the SelectionClear is handled, which is why reads call forget_lost_ownership first.
  std::array<std::optional<Ownership>, 2> m_owned;
  std::vector<Outgoing> m_outgoing;
};

Result<void> X11Clipboard::connect() {
  int screen_number = 0;
  m_connection = m_x.xcb_connect(nullptr, &screen_number);
  // xcb_connect reports failure through this check and not through a null pointer.
  if (m_x.xcb_connection_has_error(m_connection)) {
    const char* display = std::getenv("DISPLAY");
    return fail(ErrorKind::unsupported,
                std::string("cannot connect to the X server \"") + (display ? display : "") + "\"");
  }
  xcb_screen_iterator_t screens = m_x.xcb_setup_roots_iterator(m_x.xcb_get_setup(m_connection));
  // The screens come as a list that can only be walked: for display ":0.1" the number is 1, so one
  // step leads to the second screen.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) m_x.xcb_screen_next(&screens);
  if (screens.rem == 0) return fail(ErrorKind::unsupported, "the X server has no screen");
  // An input-only window of one pixel, which is not mapped: it exists to own selections and carry
  // properties. Without the property-change mask, server_time and the INCR reads would wait for
  // events that don't come.
  m_window = m_x.xcb_generate_id(m_connection);
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  m_x.xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1,
                        1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                        &mask);
  const char* names[] = {"CLIPBOARD",
                         "TARGETS",
                         "MULTIPLE",
                         "TIMESTAMP",
                         "UTF8_STRING",
                         "text/html",
                         "image/png",
                         "text/uri-list",
                         "INCR",
                         "ATOM_PAIR",
                         "CLIPBOARD_MANAGER",
                         "SAVE_TARGETS",
                         "x-kde-passwordManagerHint",
                         "KIV_CLIPBOARD",
                         "KIV_TIMESTAMP"};
  // In the same order as the names above. The assertion below compares just the counts, so two
  // swapped entries would compile and give wrong atoms.
  xcb_atom_t* slots[] = {&m_atoms.clipboard,     &m_atoms.targets,           &m_atoms.multiple,
                         &m_atoms.timestamp,     &m_atoms.utf8_string,       &m_atoms.html,
                         &m_atoms.png,           &m_atoms.uri_list,          &m_atoms.incr,
                         &m_atoms.atom_pair,     &m_atoms.clipboard_manager, &m_atoms.save_targets,
                         &m_atoms.password_hint, &m_atoms.transfer,          &m_atoms.stamp};
  static_assert(std::size(names) == std::size(slots));
  // All requests go out before the first reply is awaited, which costs about one round trip
  // instead of fifteen.
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i)
    cookies[i] = m_x.xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(names[i])),
                                     names[i]);
  for (std::size_t i = 0; i < std::size(names); ++i) {
    ReplyPtr<xcb_intern_atom_reply_t> reply(
        m_x.xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
    if (!reply) return fail(ErrorKind::io, std::string("cannot name the X atom ") + names[i]);
    *slots[i] = reply->atom;
  }
  // Room for the request header in each piece of a property.
  std::size_t max_request = m_x.xcb_get_maximum_request_length(m_connection) * std::size_t{4};
  // The limit comes in units of four bytes. A limit of 65535 units is 262140 bytes, which leaves
  // 262076 for a piece, just under kMaxPiece; with a larger limit kMaxPiece decides.
  if (max_request > 64) m_piece = std::min(kMaxPiece, max_request - 64);
  m_x.xcb_flush(m_connection);
  return {};
}

// Turns a connection error into a lasting state. The server gives up our selections when the
// connection ends, so the ownerships and transfers are dropped with it.
Result<void> X11Clipboard::check_connection() {
  if (!m_broken && m_x.xcb_connection_has_error(m_connection)) {
    m_broken = true;
    m_owned = {};
    m_outgoing.clear();
  }
  if (m_broken) return fail(ErrorKind::io, "the connection to the X server broke");
  return {};
}

// Waits for a round trip; used for target names that callers pass in, which may lie outside
// m_atoms.
Result<xcb_atom_t> X11Clipboard::intern(std::string_view name) {
  KIV_TRY(check_connection());
  ReplyPtr<xcb_intern_atom_reply_t> reply(m_x.xcb_intern_atom_reply(
      m_connection,
      m_x.xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.data()),
      nullptr));
  if (!reply) return fail(ErrorKind::io, "cannot name the X atom " + std::string(name));
  return reply->atom;
}

std::string X11Clipboard::atom_name(xcb_atom_t atom) {
  ReplyPtr<xcb_get_atom_name_reply_t> reply(m_x.xcb_get_atom_name_reply(
      m_connection, m_x.xcb_get_atom_name(m_connection, atom), nullptr));
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length has to be given. A failed lookup
  // gives an empty string, which targets leaves out.
  return std::string(m_x.xcb_get_atom_name_name(reply.get()),
                     static_cast<std::size_t>(m_x.xcb_get_atom_name_name_length(reply.get())));
}

void X11Clipboard::dispatch() {
  if (m_broken) return;
  // Sends what earlier calls left queued; the flush after the loop does the same for requests
  // queued by the handlers.
  m_x.xcb_flush(m_connection);
  while (Event event{m_x.xcb_poll_for_event(m_connection)}) handle(*event);
  expire_outgoing();
  m_x.xcb_flush(m_connection);
  (void)check_connection();
}

// Returns the first event that the predicate accepts and passes the others to handle, so that two
// programs reading from each other don't block until the timeout. handle can reset an entry of
// m_owned, so callers must not count on an ownership seen before the wait.
Result<Event> X11Clipboard::wait_for(const std::function<bool(const xcb_generic_event_t&)>& wanted,
                                     Clock::time_point deadline) {
  for (;;) {
    m_x.xcb_flush(m_connection);
    // The queue is emptied before sleeping, because xcb may have read events off the socket while
    // fetching a reply; poll would not report those.
    while (Event event{m_x.xcb_poll_for_event(m_connection)}) {
      if (wanted(*event)) return event;
      handle(*event);
    }
    KIV_TRY(check_connection());
    // Rounded up, so that a remaining 0.4 ms sleeps for 1 ms rather than counting as expired. The
    // deadline is absolute, so unrelated events don't extend it.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return fail(ErrorKind::timed_out, "the clipboard's owner did not answer in time");
    pollfd fd{m_x.xcb_get_file_descriptor(m_connection), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
  }
}

// The server's time now: the stamp of a property change on our own window
// (ICCCM asks owners not to take a selection at CurrentTime).
Result<xcb_timestamp_t> X11Clipboard::server_time() {
  KIV_TRY(check_connection());
  // Appending zero bytes leaves the property's value alone but still raises a PropertyNotify, and
  // that event carries the server's time.
  m_x.xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_window, m_atoms.stamp,
                          XCB_ATOM_INTEGER, 8, 0, nullptr);
  Event event = KIV_TRY(wait_for(
      [this](const xcb_generic_event_t& e) {
        // The top bit marks events sent by another client with SendEvent; masking it leaves the
        // plain event type.
        if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
        return notify.window == m_window && notify.atom == m_atoms.stamp;
      },
      Clock::now() + kStepLimit));
  return reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
}

// Reads and deletes our transfer property, following INCR to its end.
Result<std::string> X11Clipboard::take_property() {
  // Fetches the whole property and deletes it in the same request. The length counts units of four
  // bytes, hence the division. The deletion is also what tells an INCR sender to go on.
  auto get = [this]() -> Result<ReplyPtr<xcb_get_property_reply_t>> {
    ReplyPtr<xcb_get_property_reply_t> reply(m_x.xcb_get_property_reply(
        m_connection,
        m_x.xcb_get_property(m_connection, 1, m_window, m_atoms.transfer, XCB_GET_PROPERTY_TYPE_ANY,
                             0, UINT32_MAX / 4),
        nullptr));
    if (!reply) return fail(ErrorKind::io, "cannot read the clipboard's data");
    return reply;
  };
  auto value = [this](const xcb_get_property_reply_t& reply) {
    return std::string_view(static_cast<const char*>(m_x.xcb_get_property_value(&reply)),
                            static_cast<std::size_t>(m_x.xcb_get_property_value_length(&reply)));
  };
  ReplyPtr<xcb_get_property_reply_t> first = KIV_TRY(get());
  // Anything but the INCR type is the complete value. For INCR the property held just an
  // announcement, and the data follows below.
  if (first->type != m_atoms.incr) return std::string(value(*first));
  // Deleting the INCR marker asked for the first piece; each piece we
  // delete asks for the next, until an empty one ends the transfer.
  std::string data;
  // The notify for the INCR marker itself comes before the SelectionNotify, so convert has already
  // consumed it. A leftover one would make the loop read too early, find the property empty and
  // take that for the end.
  m_x.xcb_flush(m_connection);
  for (;;) {
    KIV_TRY(wait_for(
        [this](const xcb_generic_event_t& e) {
          if ((e.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
          auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(e);
          // Our own deletions raise PropertyNotify on the same property too; the state tells a
          // newly written piece from them.
          return notify.window == m_window && notify.atom == m_atoms.transfer &&
                 notify.state == XCB_PROPERTY_NEW_VALUE;
        },
        Clock::now() + kStepLimit));
    ReplyPtr<xcb_get_property_reply_t> piece = KIV_TRY(get());
    std::string_view bytes = value(*piece);
    // An empty piece ends the transfer. It was deleted by get like the others, which lets the
    // sender finish its side.
    if (bytes.empty()) return data;
    // Checked before appending, so the buffer doesn't grow past the limit however long the peer
    // goes on. The time limit alone would not stop it, since it starts again with each piece.
    if (data.size() + bytes.size() > kMaxReadBytes) {
      wipe_string(data);
      return fail(ErrorKind::invalid_input, "the clipboard's data is over 256 MiB");
    }
    data.append(bytes);
  }
}

Result<std::string> X11Clipboard::convert(xcb_atom_t selection, xcb_atom_t target) {
  KIV_TRY(check_connection());
  // Removes what an abandoned transfer may have left, so that old data isn't taken for the new
  // answer.
  m_x.xcb_delete_property(m_connection, m_window, m_atoms.transfer);
  m_x.xcb_convert_selection(m_connection, m_window, selection, target, m_atoms.transfer,
                            XCB_CURRENT_TIME);
  Event event = KIV_TRY(wait_for(
      [this, selection](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return notify.requestor == m_window && notify.selection == selection;
      },
      Clock::now() + kStepLimit));
  auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
  // No property means that the owner refused the target. The server sends the same answer when the
  // selection has no owner, so an empty clipboard ends here as well and not in a timeout.
  if (notify->property == XCB_NONE)
    return fail(ErrorKind::not_found, "the clipboard holds no " + atom_name(target));
  return take_property();
}

// The list for both our own targets call and other clients' TARGETS requests. The first three are
// answered by code rather than from a stored form.
std::vector<xcb_atom_t> X11Clipboard::offered_targets(const Ownership& owned) const {
  std::vector<xcb_atom_t> targets = {m_atoms.targets, m_atoms.multiple, m_atoms.timestamp};
  for (const Form& form : owned.forms) targets.push_back(form.target);
  return targets;
}

void X11Clipboard::forget_lost_ownership(Selection selection) {
  auto& owned = m_owned[selection_index(selection)];
  if (!owned || m_broken) return;
  // Another client may have taken the selection a moment ago, with its
  // SelectionClear still on the way: the server's answer settles it.
  ReplyPtr<xcb_get_selection_owner_reply_t> owner(m_x.xcb_get_selection_owner_reply(
      m_connection, m_x.xcb_get_selection_owner(m_connection, selection_atom(selection)), nullptr));
  // If the query fails, the ownership is kept as it is.
  if (owner && owner->owner != m_window) owned.reset();
}

Result<std::vector<std::string>> X11Clipboard::targets(Selection selection) {
  dispatch();
  forget_lost_ownership(selection);
  std::vector<xcb_atom_t> atoms;
  if (const auto& owned = m_owned[selection_index(selection)]) {
    atoms = offered_targets(*owned);
  } else {
    std::string list = KIV_TRY(convert(selection_atom(selection), m_atoms.targets));
    // The property is an array of 32-bit atoms: 12 bytes give three. Leftover bytes that don't
    // fill an atom are dropped.
    atoms.resize(list.size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), list.data(), atoms.size() * sizeof(xcb_atom_t));
  }
  std::vector<std::string> names;
  for (xcb_atom_t atom : atoms) {
    if (std::string name = atom_name(atom); !name.empty()) names.push_back(std::move(name));
  }
  return names;
}

Result<std::string> X11Clipboard::read(Selection selection, const std::string& target) {
  dispatch();
  forget_lost_ownership(selection);
  xcb_atom_t target_atom = KIV_TRY(intern(target));
  // Our own selection is read from memory: asking the server would only
  // bring the request back to us.
  std::string data;
  if (const auto& owned = m_owned[selection_index(selection)]) {
    // Targets are compared as atoms, so TARGETS or TIMESTAMP is not found here even though targets
    // lists it; those have no form.
    auto form = std::find_if(owned->forms.begin(), owned->forms.end(),
                             [&](const Form& f) { return f.target == target_atom; });
    if (form == owned->forms.end())
      return fail(ErrorKind::not_found, "the clipboard holds no " + target);
    data = form->data->bytes;
  } else {
    data = KIV_TRY(convert(selection_atom(selection), target_atom));
  }
  // STRING is Latin-1 by convention, both from other owners and in our own form, while callers get
  // UTF-8. The Latin-1 copy is wiped once converted.
  if (target_atom != XCB_ATOM_STRING) return data;
  std::string text = utf8_from_latin1(data);
  wipe_string(data);
  return text;
}

Result<void> X11Clipboard::write(Selection selection, ClipboardOffer offer) {
  dispatch();
  // Built aside and moved into m_owned at the end, so requests that arrive while server_time waits
  // are still answered from the previous contents.
  Ownership owned;
  owned.sensitive = offer.sensitive;
  auto add = [&owned](xcb_atom_t target, std::string&& data) {
    owned.forms.push_back({target, std::make_shared<const WipedBytes>(std::move(data))});
  };
  if (offer.text) {
    // The Latin-1 form has to be made first, since the next line moves the text away.
    add(XCB_ATOM_STRING, latin1_from_utf8(*offer.text));
    add(m_atoms.utf8_string, std::move(*offer.text));
  }
  if (offer.html) add(m_atoms.html, std::move(*offer.html));
  if (offer.png) add(m_atoms.png, std::string(offer.png->begin(), offer.png->end()));
  if (!offer.files.empty()) add(m_atoms.uri_list, file_uri_list(offer.files));
  // A hint from KDE that clipboard managers can look for among the targets, to leave the contents
  // out of their history.
  if (offer.sensitive) add(m_atoms.password_hint, "secret");

  owned.time = KIV_TRY(server_time());
  xcb_atom_t atom = selection_atom(selection);
  m_x.xcb_set_selection_owner(m_connection, m_window, atom, owned.time);
  // The server silently ignores a take whose time is older than the selection's last change, so
  // success shows only by asking who owns it. No event is handled between the take and the
  // assignment below, so no request meets the old forms under the new ownership.
  ReplyPtr<xcb_get_selection_owner_reply_t> owner(m_x.xcb_get_selection_owner_reply(
      m_connection, m_x.xcb_get_selection_owner(m_connection, atom), nullptr));
  if (!owner || owner->owner != m_window)
    return fail(ErrorKind::io, "another program kept the " + atom_name(atom) + " selection");
  m_owned[selection_index(selection)] = std::move(owned);
  return {};
}

Result<void> X11Clipboard::clear(Selection selection) {
  dispatch();
  xcb_timestamp_t time = KIV_TRY(server_time());
  // Setting the owner to none empties the selection whoever holds it, not just when it is ours.
  m_x.xcb_set_selection_owner(m_connection, XCB_NONE, selection_atom(selection), time);
  m_owned[selection_index(selection)].reset();
  // A round trip, so that the clear has happened before this call returns
  // and a program reading straight after sees the clipboard empty.
  std::free(m_x.xcb_get_selection_owner_reply(
      m_connection, m_x.xcb_get_selection_owner(m_connection, selection_atom(selection)), nullptr));
  return check_connection();
}

// Asks a running clipboard manager to copy what we own before we go
// (freedesktop.org's clipboard manager convention), serving its requests
// meanwhile. Sensitive contents are never handed over.
void X11Clipboard::hand_over() {
  dispatch();
  const auto& owned = m_owned[selection_index(Selection::clipboard)];
  // PRIMARY is not handed over: the manager is asked about the clipboard alone.
  if (m_broken || !owned || owned->sensitive) return;
  ReplyPtr<xcb_get_selection_owner_reply_t> manager(m_x.xcb_get_selection_owner_reply(
      m_connection, m_x.xcb_get_selection_owner(m_connection, m_atoms.clipboard_manager), nullptr));
  if (!manager || manager->owner == XCB_NONE) return;
  // SAVE_TARGETS without a property leaves the choice of targets to the manager. It fetches them
  // through ordinary requests, and its SelectionNotify says that it is done; a refusal or a
  // timeout changes nothing here, so the result is dropped.
  m_x.xcb_convert_selection(m_connection, m_window, m_atoms.clipboard_manager, m_atoms.save_targets,
                            XCB_NONE, owned->time);
  (void)wait_for(
      [this](const xcb_generic_event_t& e) {
        if ((e.response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(e);
        return notify.selection == m_atoms.clipboard_manager;
      },
      Clock::now() + kHandOverLimit);
}

// Handles what no wait has claimed. Replies to unchecked requests such as property writes don't
// exist, so their errors also arrive here, as events of type 0.
void X11Clipboard::handle(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7f) {
    case 0: {  // an error; a requestor window that went away ends its transfers
      auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
      if (error.error_code == XCB_WINDOW) {
        std::erase_if(m_outgoing,
                      [&](const Outgoing& out) { return out.requestor == error.resource_id; });
      }
      break;
    }
    case XCB_SELECTION_REQUEST:
      answer_request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      auto& lost = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
      for (Selection selection : {Selection::clipboard, Selection::primary}) {
        auto& owned = m_owned[selection_index(selection)];
        // A clear older than our latest take belongs to an earlier ownership.
        if (owned && lost.selection == selection_atom(selection) && lost.time >= owned->time)
          owned.reset();
      }
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      // A deletion is the requestor's sign that it has read a piece. New values matter only to the
      // predicates in wait_for.
      if (notify.state == XCB_PROPERTY_DELETE) continue_outgoing(notify.window, notify.atom);
      break;
    }
    default:
      break;
  }
}

// Tells the requestor the outcome: the property that holds the data, or none for a refusal. The
// other fields repeat the request so that the requestor can match the answer to it.
void X11Clipboard::send_notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  // SendEvent always takes 32 bytes; the notify record is shorter.
  char buffer[32] = {};
  std::memcpy(buffer, &notify, sizeof notify);
  // With an empty event mask the server delivers the event to the client that created the
  // requestor's window.
  m_x.xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
}

void X11Clipboard::answer_request(const xcb_selection_request_event_t& request) {
  // Stays null for a selection we don't deal with; the request is then refused like any other.
  const std::optional<Ownership>* owned = nullptr;
  for (Selection selection : {Selection::clipboard, Selection::primary}) {
    if (request.selection == selection_atom(selection))
      owned = &m_owned[selection_index(selection)];
  }
  // Obsolete clients name no property: the target doubles as one.
  xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
  bool answered = false;
  // Requests stamped before our take were meant for the previous owner. With a take at 5000, one
  // stamped 4900 is refused, while one at 5000 or with CurrentTime is served.
  if (owned && *owned && request.owner == m_window &&
      (request.time == XCB_CURRENT_TIME || request.time >= (*owned)->time)) {
    // MULTIPLE reads its list from the property, so the fallback to the target's name can't apply.
    // Without a property it reaches answer_target, which finds no such form and refuses.
    if (request.target == m_atoms.multiple && request.property != XCB_NONE) {
      answer_multiple(request, **owned, answered);
    } else {
      answered = answer_target(request.requestor, request.target, property, **owned);
    }
  }
  // Sent after the data is written, since the requestor reads the property as soon as this
  // arrives. A refusal is sent too, or the requestor would wait for its own timeout.
  send_notify(request, answered ? property : XCB_NONE);
  m_x.xcb_flush(m_connection);
}

// Writes one target into the requestor's property and says whether it could. It sends no notify,
// so answer_multiple can call it once per pair and leave a single notify to answer_request.
bool X11Clipboard::answer_target(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property,
                                 const Ownership& owned) {
  if (target == m_atoms.targets) {
    std::vector<xcb_atom_t> atoms = offered_targets(owned);
    m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                            32, static_cast<uint32_t>(atoms.size()), atoms.data());
    return true;
  }
  if (target == m_atoms.timestamp) {
    m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &owned.time);
    return true;
  }
  auto form = std::find_if(owned.forms.begin(), owned.forms.end(),
                           [target](const Form& f) { return f.target == target; });
  if (form == owned.forms.end()) return false;
  const std::string& bytes = form->data->bytes;
  if (bytes.size() <= m_piece) {
    m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, target, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
    return true;
  }
  // INCR: announce the size; each time the requestor deletes the property
  // the next piece follows (continue_outgoing).
  std::erase_if(m_outgoing, [&](const Outgoing& out) {
    // A new request for the same property replaces the unfinished transfer; continue_outgoing
    // would otherwise find the old entry first.
    return out.requestor == requestor && out.property == property;
  });
  // Needed to see deletions on a window of another client, and set before the marker is written so
  // that the first one isn't missed. Event masks are kept per client, so the requestor's own mask
  // stays as it was.
  std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  m_x.xcb_change_window_attributes(m_connection, requestor, XCB_CW_EVENT_MASK, &mask);
  auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, m_atoms.incr,
                          32, 1, &size);
  // Nothing is sent yet: offset 0 waits for the marker to be deleted. The entry shares the bytes,
  // so it outlives the ownership.
  m_outgoing.push_back({requestor, property, target, form->data, 0, false, Clock::now()});
  return true;
}

// Serves a list of target and property pairs in one request. It leaves answered false when the
// list can't be read, which turns into a refusal.
void X11Clipboard::answer_multiple(const xcb_selection_request_event_t& request,
                                   const Ownership& owned, bool& answered) {
  ReplyPtr<xcb_get_property_reply_t> reply(m_x.xcb_get_property_reply(
      m_connection,
      m_x.xcb_get_property(m_connection, 0, request.requestor, request.property, m_atoms.atom_pair,
                           0, UINT32_MAX / 4),
      nullptr));
  if (!reply || reply->format != 32) return;
  auto length = static_cast<std::size_t>(m_x.xcb_get_property_value_length(reply.get()));
  // Rounded down to whole pairs: 20 bytes are five atoms, of which four are used.
  std::vector<xcb_atom_t> pairs(length / sizeof(xcb_atom_t) / 2 * 2);
  std::memcpy(pairs.data(), m_x.xcb_get_property_value(reply.get()),
              pairs.size() * sizeof(xcb_atom_t));
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    // A pair that cannot be served gets None as its property.
    bool served = pairs[i] != m_atoms.multiple && pairs[i + 1] != XCB_NONE &&
                  answer_target(request.requestor, pairs[i], pairs[i + 1], owned);
    if (!served) pairs[i + 1] = XCB_NONE;
  }
  // The list goes back with its failed pairs marked, which is how the requestor learns of them.
  // The request as a whole counts as answered even if no pair was served.
  m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                          m_atoms.atom_pair, 32, static_cast<uint32_t>(pairs.size()), pairs.data());
  answered = true;
}

void X11Clipboard::continue_outgoing(xcb_window_t window, xcb_atom_t property) {
  auto out = std::find_if(m_outgoing.begin(), m_outgoing.end(), [&](const Outgoing& o) {
    return o.requestor == window && o.property == property;
  });
  // Deletions of unrelated properties arrive as well, including those that take_property makes on
  // our own window.
  if (out == m_outgoing.end()) return;
  // The requestor has deleted the closing empty piece, so the transfer is over.
  if (out->finished) {
    m_outgoing.erase(out);
    return;
  }
  const std::string& bytes = out->data->bytes;
  // With pieces of 256 KiB, a form of 600 KiB goes out as 256, 256, 88 and 0 KiB. The empty piece
  // is required even after a short one, because it alone marks the end.
  std::size_t length = std::min(m_piece, bytes.size() - out->offset);
  m_x.xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, out->type, 8,
                          static_cast<uint32_t>(length), bytes.data() + out->offset);
  out->offset += length;
  out->finished = length == 0;
  out->last_step = Clock::now();
  m_x.xcb_flush(m_connection);
}

// Drops transfers whose requestor has not deleted a piece within kStepLimit. The clock restarts
// with each piece, so a slow but steady reader isn't cut off.
void X11Clipboard::expire_outgoing() {
  auto now = Clock::now();
  std::erase_if(m_outgoing,
                [now](const Outgoing& out) { return now - out.last_step > kStepLimit; });
}

}  // namespace

// Loads libxcb and binds the calls before the object exists, then moves the library into it so
// that the function pointers stay valid as long as it lives. If connect fails, the destructor
// closes the connection.
Result<std::unique_ptr<ClipboardBackend>> open_x11_clipboard() {
  Library library = KIV_TRY(Library::open("libxcb.so.1"));
  XcbClipboardApi api;
  KIV_TRY(api.bind_all(library));
  auto clipboard = std::make_unique<X11Clipboard>(std::move(library), api);
  KIV_TRY(clipboard->connect());
  return clipboard;
}

}  // namespace kiv::window::detail
