/*
 * Receives files dragged from another client, as a state machine over the window's DropState.
 * Enter records the source and whether it offers a URI list, position stores the pointer and asks
 * for the list, and leave or drop ends the drag by resetting the state. The paths come separately,
 * through the selection handler, so a drop can arrive before or after them; `drop_pending` makes
 * both orders end in the same report.
 */
#include "x11_xdnd.h"

#include <algorithm>

namespace kiv::window::detail {

namespace {

// The zeros in data[2] and data[3] are an empty rectangle, which asks the source to keep sending
// positions as the pointer moves.
void send_status(X11Shared& shared, X11Window& window, bool accept) {
  long data[5] = {static_cast<long>(window.xid()), accept ? 1 : 0, 0, 0,
                  accept ? static_cast<long>(shared.atoms.XdndActionCopy) : 0};
  shared.send_client_message(window.drop().source, window.drop().source, shared.atoms.XdndStatus,
                             data, NoEventMask);
}

void send_finished(X11Shared& shared, X11Window& window, bool accepted) {
  long data[5] = {static_cast<long>(window.xid()), accepted ? 1 : 0,
                  accepted ? static_cast<long>(shared.atoms.XdndActionCopy) : 0, 0, 0};
  shared.send_client_message(window.drop().source, window.drop().source, shared.atoms.XdndFinished,
                             data, NoEventMask);
}

// Positions arrive with every pointer move, so `requested` limits a drag to one conversion.
// Callers set `drop.time` first, as it is the timestamp of the request.
void request_paths(X11Shared& shared, X11Window& window) {
  DropState& drop = window.drop();
  if (drop.requested) return;
  drop.requested = true;
  shared.libs->x.XConvertSelection(shared.display, shared.atoms.XdndSelection,
                                   shared.atoms.text_uri_list, shared.atoms.KIV_XDND_DATA,
                                   window.xid(), drop.time);
}

void report_drop(X11Shared& shared, X11Window& window, std::vector<WindowEventData>& out) {
  DropState& drop = window.drop();
  bool any = drop.paths && !drop.paths->empty();
  if (any) {
    for (const auto& path : *drop.paths) out.emplace_back(FileDropped{path, drop.x, drop.y});
  } else if (drop.hovering) {
    out.emplace_back(FileHoverCancelled{});
  }
  // Has to come before the reset: the reply is addressed to the source window stored in the
  // DropState.
  send_finished(shared, window, any);
  drop = DropState{};
}

}  // namespace

bool handle_xdnd_message(X11Shared& shared, X11Window& window, const XClientMessageEvent& message,
                         std::vector<WindowEventData>& out) {
  const Atoms& atoms = shared.atoms;
  DropState& drop = window.drop();
  const long* l = message.data.l;
  if (message.message_type == atoms.XdndEnter) {
    // A new drag can begin without a leave for the old one; the cancel closes the hover already
    // reported.
    if (drop.hovering) out.emplace_back(FileHoverCancelled{});
    drop = DropState{};
    drop.source = static_cast<::Window>(l[0]);
    std::vector<Atom> types;
    // Bit 0 set means more than three types, listed in a property of the source. Otherwise they
    // sit in l[2] to l[4], with 0 for an unused slot.
    if (l[1] & 1) {
      auto bytes = shared.property(drop.source, atoms.XdndTypeList, XA_ATOM);
      const long* list = reinterpret_cast<const long*>(bytes.data());
      for (size_t i = 0; i < bytes.size() / sizeof(long); ++i)
        types.push_back(static_cast<Atom>(list[i]));
    } else {
      for (int i = 2; i < 5; ++i)
        if (l[i]) types.push_back(static_cast<Atom>(l[i]));
    }
    drop.offers_uri_list =
        std::find(types.begin(), types.end(), atoms.text_uri_list) != types.end();
    return true;
  }
  if (message.message_type == atoms.XdndPosition) {
    if (static_cast<::Window>(l[0]) != drop.source) return true;
    // Root coordinates are packed as x in the high 16 bits and y in the low: 0x01F40064 is (500,
    // 100), which in a window at (200, 50) becomes (300, 50).
    int root_x = static_cast<int>((l[2] >> 16) & 0xffff), root_y = static_cast<int>(l[2] & 0xffff);
    auto origin = window.inner_position().value_or(PhysicalPosition{});
    drop.x = root_x - origin.x;
    drop.y = root_y - origin.y;
    drop.time = static_cast<Time>(l[3]);
    if (drop.offers_uri_list) request_paths(shared, window);
    send_status(shared, window, drop.offers_uri_list);
    return true;
  }
  if (message.message_type == atoms.XdndLeave) {
    if (drop.hovering) out.emplace_back(FileHoverCancelled{});
    drop = DropState{};
    return true;
  }
  if (message.message_type == atoms.XdndDrop) {
    if (static_cast<::Window>(l[0]) != drop.source) return true;
    if (!drop.offers_uri_list) {
      report_drop(shared, window, out);
      return true;
    }
    if (drop.paths) {
      report_drop(shared, window, out);
    } else {
      // If a position already sent the request, request_paths returns at once and the flag lets
      // that answer complete the drop.
      drop.drop_pending = true;
      drop.time = static_cast<Time>(l[2]);
      request_paths(shared, window);
    }
    return true;
  }
  return false;
}

void handle_xdnd_selection(X11Shared& shared, X11Window& window, const XSelectionEvent& event,
                           std::vector<WindowEventData>& out) {
  DropState& drop = window.drop();
  if (event.selection != shared.atoms.XdndSelection || !drop.source) return;
  std::vector<std::string> paths;
  if (event.property != None) {
    auto bytes = shared.property(window.xid(), event.property, AnyPropertyType);
    shared.libs->x.XDeleteProperty(shared.display, window.xid(), event.property);
    paths = paths_from_uri_list(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Set even when the conversion was refused: an empty list still lets a pending drop finish, as
  // not accepted.
  drop.paths = std::move(paths);
  if (!drop.hovering && !drop.paths->empty()) {
    drop.hovering = true;
    for (const auto& path : *drop.paths) out.emplace_back(FileHovered{path, drop.x, drop.y});
  }
  // Comes after the hover events, so a drop that outran its paths still reports FileHovered before
  // FileDropped.
  if (drop.drop_pending) report_drop(shared, window, out);
}

}  // namespace kiv::window::detail
