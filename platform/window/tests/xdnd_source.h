/*
 * Claims the drag selection, sends XDND client messages to a target window and answers its request
 * for the dragged data. A test calls enter, position and then drop or leave, with pump in between
 * to serve the target and collect its replies in status and finished. Nothing here waits for the
 * target, so the caller must keep pumping until the reply it needs has arrived.
 */
#pragma once
// The source side of an XDND drag, on a connection of its own, driven by the
// test one message at a time: the file drags of other programs. Include
// after gtest: the X headers define bare macros such as None.

#include <array>
#include <optional>
#include <string>

#include "x11_peer.h"

namespace kiv::window::testing {

class DragSource : public X11Peer {
 public:
  explicit DragSource(std::string uri_list) : m_uri_list(std::move(uri_list)) {}

  void enter(WindowId target, const char* type) {
    // Ownership comes first, because the target asks the selection's owner for the data once it
    // knows of the drag.
    x().XSetSelectionOwner(m_display, atom("XdndSelection"), m_window, CurrentTime);
    // The top byte of the second value carries protocol version 5. Its low bit stays 0, so the
    // target takes the offered types from the three slots that follow.
    send(target, "XdndEnter",
         {static_cast<long>(m_window), 5L << 24, static_cast<long>(atom(type)), 0, 0});
  }
  void position(WindowId target, int root_x, int root_y) {
    // Both root coordinates share one value, x in the high 16 bits: (70, 90) gives 70 * 65536 + 90
    // = 4587610. A y outside 0 to 65535 would spill into x.
    send(target, "XdndPosition",
         {static_cast<long>(m_window), 0, (root_x << 16) | root_y, CurrentTime,
          static_cast<long>(atom("XdndActionCopy"))});
  }
  void drop(WindowId target) {
    send(target, "XdndDrop", {static_cast<long>(m_window), 0, CurrentTime, 0, 0});
  }
  void leave(WindowId target) {
    send(target, "XdndLeave", {static_cast<long>(m_window), 0, 0, 0, 0});
  }

  // Answers the target's requests and notes its replies.
  void pump() {
    while (x().XPending(m_display) > 0) {
      XEvent event;
      x().XNextEvent(m_display, &event);
      if (event.type == SelectionRequest) answer(event.xselectionrequest);
      if (event.type != ClientMessage) continue;
      if (event.xclient.message_type == atom("XdndStatus")) status = event.xclient.data.l[1] & 1;
      if (event.xclient.message_type == atom("XdndFinished"))
        finished = event.xclient.data.l[1] & 1;
    }
  }

  std::optional<bool> status;
  std::optional<bool> finished;

 private:
  void send(WindowId target, const char* type, std::array<long, 5> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    x().XSendEvent(m_display, target, False, NoEventMask, &event);
    // Without the flush the message could sit in Xlib's buffer while the test waits for its
    // effect.
    x().XFlush(m_display);
  }
  void answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the conversion was refused; it stays for any target but
    // text/uri-list.
    reply.xselection.property = None;
    if (request.target == atom("text/uri-list")) {
      x().XChangeProperty(m_display, request.requestor, request.property, request.target, 8,
                          PropModeReplace,
                          reinterpret_cast<const unsigned char*>(m_uri_list.data()),
                          static_cast<int>(m_uri_list.size()));
      // Set only once the data is in the property, which the requestor reads after the
      // notification.
      reply.xselection.property = request.property;
    }
    x().XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    x().XFlush(m_display);
  }

  std::string m_uri_list;
};

}  // namespace kiv::window::testing
