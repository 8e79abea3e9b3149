/*
 * Checks the X11 shortcut backend against a virtual X server that each test starts for itself. Key
 * presses are synthesized by command-line tools; a grabbed one makes the backend call the shared
 * callback, which sends the shortcut's id into a channel. The tests read that channel with a
 * timeout, so a lost press fails instead of hanging.
 */
#include "oskel-platform/x11_shortcut_backend.h"

#include <gtest/gtest.h>

#include "base/channel.h"
#include "testkit_scoped_env/scoped_env.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using std::chrono::seconds;

class X11ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = kiv::testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
    auto [sender, receiver] = kiv::make_channel<ShortcutId>();
    m_fired.emplace(std::move(receiver));
    m_activation =
        std::make_shared<const std::function<void(ShortcutId, std::optional<std::string>)>>(
            [sender = std::move(sender)](ShortcutId id, std::optional<std::string> token) {
              // A press reported by this backend has to come without an activation token.
              EXPECT_FALSE(token);
              sender.send(id);
            });
    auto backend = X11ShortcutBackend::start(m_activation);
    ASSERT_TRUE(backend);
    m_backend = std::move(*backend);
  }
  void tool(const std::string& program, std::vector<std::string> arguments) {
    auto ran = kiv::testkit::run_x11_tool(m_server->display(), program, arguments);
    ASSERT_TRUE(ran) << ran.error().message;
  }
  static KeyChord chord(const char* text) { return parse_key_name(text).value(); }

  // Members are destroyed in reverse order, so the backend goes before the callback, the channel
  // and the server it uses.
  std::optional<kiv::testkit::XvfbServer> m_server;
  std::optional<kiv::Receiver<ShortcutId>> m_fired;
  ActivationCallback m_activation;
  std::unique_ptr<X11ShortcutBackend> m_backend;
};

TEST_F(X11ShortcutTest, GrabsWithAndWithoutLocksAndFiresOnPress) {
  ASSERT_TRUE(m_backend->register_chord(7, chord("ctrl+alt+d")));
  const auto grabs = m_backend->grabs(7);
  ASSERT_EQ(grabs.size(), 4u);  // Num Lock sits on Mod2 here
  // X matches a grab's modifiers exactly, so each Caps Lock (0x02) and Num Lock (0x10) combination
  // needs its own grab: 0x0c, 0x0e, 0x1c and 0x1e.
  const std::uint16_t base = 0x04 | 0x08;
  EXPECT_EQ(grabs[0].modifiers, base);
  EXPECT_EQ(grabs[1].modifiers, base | 0x02);
  EXPECT_EQ(grabs[2].modifiers, base | 0x10);
  EXPECT_EQ(grabs[3].modifiers, base | 0x12);
  EXPECT_EQ(grabs[0].key_code, 40);

  tool("xdotool", {"key", "ctrl+alt+d"});
  EXPECT_EQ(m_fired->recv_for(seconds(10)), 7u);
  // The second Num_Lock press switches the lock off again, so later presses start without it.
  tool("xdotool", {"key", "Num_Lock", "ctrl+alt+d", "Num_Lock"});
  EXPECT_EQ(m_fired->recv_for(seconds(10)), 7u);

  ASSERT_TRUE(m_backend->unregister(7));
  EXPECT_EQ(m_backend->unregister(7).error().kind, ShortcutErrorKind::not_registered);
  // Ungrabbed: the next press reaches nobody; a later chord still fires.
  ASSERT_TRUE(m_backend->register_chord(8, chord("ctrl+alt+e")));
  // Had chord 7 still been grabbed, its id would be first in the channel and the read below would
  // return 7.
  tool("xdotool", {"key", "ctrl+alt+d", "ctrl+alt+e"});
  EXPECT_EQ(m_fired->recv_for(seconds(10)), 8u);
}

TEST_F(X11ShortcutTest, AnotherClientsGrabIsAlreadyRegistered) {
  // A second backend on the same server plays the other client.
  auto other = X11ShortcutBackend::start(m_activation);
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->register_chord(1, chord("ctrl+alt+k")));
  auto refused = m_backend->register_chord(2, chord("ctrl+alt+k"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ShortcutErrorKind::already_registered);
  EXPECT_TRUE(m_backend->grabs(2).empty());
  // Our rollback left nothing behind: once the other lets go, it is ours.
  ASSERT_TRUE((*other)->unregister(1));
  EXPECT_TRUE(m_backend->register_chord(2, chord("ctrl+alt+k")));
}

TEST_F(X11ShortcutTest, AChordKeepsItsKeysPlaceWhateverTheLayout) {
  tool("setxkbmap", {"fr"});
  ASSERT_TRUE(m_backend->register_chord(3, chord("ctrl+q")));
  // The key where US keyboards have Q, which types "a" on AZERTY.
  EXPECT_EQ(m_backend->grabs(3).at(0).key_code, 24);
  tool("xdotool", {"key", "ctrl+q"});  // AZERTY's Q sits where US has A
  tool("xdotool", {"key", "ctrl+a"});
  EXPECT_EQ(m_fired->recv_for(seconds(10)), 3u);
  // Both presses would send 3, so only the absence of a second id shows that just one of them
  // matched.
  EXPECT_FALSE(m_fired->recv_for(std::chrono::milliseconds(300)));
}

}  // namespace
}  // namespace oskel
