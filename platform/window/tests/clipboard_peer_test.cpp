// The X11 clipboard against a hand-driven peer, for the requests xclip never
// makes: MULTIPLE, and SAVE_TARGETS to a clipboard manager.

#include <gmock/gmock.h>
#include <poll.h>

#include <chrono>
#include <thread>

#include "clipboard_fixture.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"
// After gtest: the X headers define bare macros such as None.
#include "x11_peer.h"

namespace kiv::window {
namespace {

// Another program on its own connection, stepped by the test.
class SelectionPeer : public X11Peer {
 public:
  void own(const char* selection) {
    x().XSetSelectionOwner(m_display, atom(selection), m_window, CurrentTime);
    x().XFlush(m_display);
  }

  // The next event of `type`, waiting at most 20 s.
  std::optional<XEvent> next(int type) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      while (x().XPending(m_display) > 0) {
        XEvent event;
        x().XNextEvent(m_display, &event);
        if (event.type == type) return event;
      }
      pollfd fd{x().XConnectionNumber(m_display), POLLIN, 0};
      ::poll(&fd, 1, 100);
    }
    return std::nullopt;
  }

  void set_property(Atom property, Atom type, int format, const void* data, int count) {
    x().XChangeProperty(m_display, m_window, property, type, format, PropModeReplace,
                        static_cast<const unsigned char*>(data), count);
  }

  // Asks for `target` of `selection` into `property` and waits for the
  // answer; the property that came back (None for a refusal).
  Atom convert(const char* selection, Atom target, Atom property) {
    x().XConvertSelection(m_display, atom(selection), target, property, m_window, CurrentTime);
    x().XFlush(m_display);
    auto notify = next(SelectionNotify);
    EXPECT_TRUE(notify);
    return notify ? notify->xselection.property : None;
  }

  // A property's items as bytes (8-bit) or as longs (32-bit).
  std::string bytes(Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    x().XGetWindowProperty(m_display, m_window, property, 0, 1 << 24, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
    std::string out;
    if (data && format == 8) out.assign(reinterpret_cast<char*>(data), count);
    if (data) x().XFree(data);
    return out;
  }
  std::vector<long> longs(Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    x().XGetWindowProperty(m_display, m_window, property, 0, 1 << 24, False, AnyPropertyType, &type,
                           &format, &count, &after, &data);
    std::vector<long> out;
    if (data && format == 32)
      out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) x().XFree(data);
    return out;
  }

  void answer(const XSelectionRequestEvent& request, Atom property) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = property;
    x().XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    x().XFlush(m_display);
  }
};

using ClipboardPeerTest = ClipboardOnServerTest<testkit::XvfbServer>;

TEST_F(ClipboardPeerTest, AnswersMultipleTargetsInOneRequest) {
  ClipboardOffer offer;
  offer.text = "many";
  offer.html = "<i>many</i>";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));

  SelectionPeer peer;
  Atom text = peer.atom("P_TEXT"), html = peer.atom("P_HTML"), png = peer.atom("P_PNG");
  long pairs[] = {static_cast<long>(peer.atom("UTF8_STRING")), static_cast<long>(text),
                  static_cast<long>(peer.atom("text/html")),   static_cast<long>(html),
                  static_cast<long>(peer.atom("image/png")),   static_cast<long>(png)};
  Atom list = peer.atom("P_LIST");
  peer.set_property(list, peer.atom("ATOM_PAIR"), 32, pairs, 6);
  ASSERT_EQ(peer.convert("CLIPBOARD", peer.atom("MULTIPLE"), list), list);
  EXPECT_EQ(peer.bytes(text), "many");
  EXPECT_EQ(peer.bytes(html), "<i>many</i>");
  // The pair it cannot serve comes back with None as its property.
  std::vector<long> answered = peer.longs(list);
  ASSERT_EQ(answered.size(), 6u);
  EXPECT_EQ(answered[3], static_cast<long>(html));
  EXPECT_EQ(answered[5], static_cast<long>(None));
}

TEST_F(ClipboardPeerTest, HandsItsClipboardToTheManagerAtTheEnd) {
  SelectionPeer manager;
  manager.own("CLIPBOARD_MANAGER");
  ClipboardOffer offer;
  offer.text = "keep me";
  ASSERT_TRUE(m_clipboard->write(std::move(offer)));

  std::thread closing([this] { m_clipboard.reset(); });
  auto request = manager.next(SelectionRequest);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->xselectionrequest.target, manager.atom("SAVE_TARGETS"));
  // The manager copies while the closing side waits and serves it.
  Atom saved = manager.atom("SAVED");
  ASSERT_EQ(manager.convert("CLIPBOARD", manager.atom("UTF8_STRING"), saved), saved);
  EXPECT_EQ(manager.bytes(saved), "keep me");
  manager.answer(request->xselectionrequest, None);
  closing.join();
}

}  // namespace
}  // namespace kiv::window
