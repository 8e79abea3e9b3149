#include "kiv-win-panels/voice_output.h"

#include <gtest/gtest.h>

#include <optional>

#include "testkit_scoped_env/scoped_env.h"
#include "x11_testkit/xvfb.h"

namespace kiv::panels {
namespace {

// A Wayland session with neither the portal's keyboard nor wtype, so the
// text is only copied and stays on the clipboard to be looked at (an X
// server under it holds the clipboard).
class VoiceOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
  }
  std::string clipboard() {
    auto text =
        testkit::run_x11_tool(m_server->display(), "xclip", {"-selection", "clipboard", "-o"});
    return text ? *text : "";
  }
  // Only while inserting: xclip itself is looked up on PATH.
  VoiceInsertResult without_wtype(VoiceInsertResult (*insert)(std::string_view),
                                  std::string_view text) {
    testkit::ScopedEnv path("PATH", "/nonexistent");
    return insert(text);
  }
  testkit::ScopedEnv m_session{"XDG_SESSION_TYPE", "wayland"};
  testkit::ScopedEnv m_no_bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"};
  std::optional<testkit::XvfbServer> m_server;
};

TEST_F(VoiceOutputTest, DictatedTextIsTrimmedEditedTextIsNot) {
  EXPECT_TRUE(std::holds_alternative<NothingInserted>(without_wtype(insert_text, " \n\t ")));
  EXPECT_TRUE(std::holds_alternative<CopiedOnly>(without_wtype(insert_text, "  spoken words \n")));
  EXPECT_EQ(clipboard(), "spoken words");
  EXPECT_TRUE(std::holds_alternative<CopiedOnly>(without_wtype(type_text, "  exact ")));
  EXPECT_EQ(clipboard(), "  exact ");
}

}  // namespace
}  // namespace kiv::panels
