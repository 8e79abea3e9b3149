// Sending notes to a coding-agent app with stand-in desktop tools first on
// PATH: an xdg-open that logs what it opens and an xdg-mime that names a
// desktop entry whose program logs its arguments.

#include "kiv-app/send_to_agent.h"

#include <gmock/gmock.h>

#include <thread>

#include "kiv-app/note_actions.h"
#include "kiv-app/toasts.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"
#include "kiv-core/vault_updates.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;
using kiv::testkit::ScopedEnv;

// Runs the sending code against shell scripts that log what they were given. The member order
// matters: the folder comes first because the paths and environment values are built from it, and
// the environment is in place before the vault is opened. SetUp then writes the scripts, which
// have to exist before a test sends anything.
class SendToAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Appends each argument on a line of its own, so one opened link shows as one line in the log.
    folder.write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n",
                 0755);
    // The third argument is the one tested, as in `xdg-mime query default
    // x-scheme-handler/claude`. For another scheme it prints nothing and exits with an error.
    folder.write("bin/xdg-mime",
                 "#!/bin/sh\n[ \"$3\" = x-scheme-handler/claude ] && echo fake-claude.desktop\n",
                 0755);
    // Logs the number of arguments, so "started 0" shows that no prompt was passed along.
    folder.write("bin/fake-claude",
                 "#!/bin/sh\nprintf 'started %s\\n' \"$#\" >> '" + launched.string() + "'\n", 0755);
    // `%u` stands for a URL. When the app is started without one, the placeholder has to vanish
    // from the command instead of arriving as an argument.
    folder.write("data/applications/fake-claude.desktop",
                 "[Desktop Entry]\nType=Application\nName=Claude\nExec=" +
                     (folder.path() / "bin/fake-claude").string() + " %u\n");
  }

  kiv::testkit::TempFolder folder;
  std::filesystem::path opened = folder.path() / "opened";
  std::filesystem::path launched = folder.path() / "launched";
  // PATH holds this folder alone, so the desktop's own tools cannot be found by name. The scripts
  // need just /bin/sh and its builtins.
  ScopedEnv path{"PATH", (folder.path() / "bin").c_str()};
  ScopedEnv data{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
  // Points at a folder that is not created, which keeps the system's installed desktop entries out
  // of the lookup.
  ScopedEnv data_dirs{"XDG_DATA_DIRS", (folder.path() / "none").c_str()};
  ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  AppState state_with(const std::string& body) {
    kiv::core::NewNote note;
    note.body = body;
    // The note must be in the vault before the state is made, since the state's list is read below
    // to select it.
    EXPECT_TRUE(kiv::core::create_note(vault, note));
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    AppState state = kiv::app::make_app_state(std::move(environment));
    state.selected_id = state.notes.at(0)->note.id;
    return state;
  }
  // Waits for the stand-in to write its log: the app is started, not awaited.
  std::string log_of(const std::filesystem::path& file) {
    // Waits at most 400 * 25 ms, or 10 seconds. If no log appears the result is an empty string,
    // which fails the caller's comparison instead of throwing on a missing file.
    for (int i = 0; i < 400 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return std::filesystem::exists(file) ? kiv::testkit::read_file(file) : "";
  }
};

TEST_F(SendToAgentTest, APromptWithinTheLimitGoesIntoTheDeepLink) {
  // Exactly at the limit. The letter a needs no percent-encoding, so the prompt appears in the
  // link unchanged.
  AppState state = state_with(std::string(14'000, 'a'));
  kiv::app::send_to_agent(state, "claude-code", requests);
  // The log is read without waiting, so the opener has to be done by the time the send returns.
  EXPECT_EQ(kiv::testkit::read_file(opened),
            "claude://claude.ai/new?q=" + std::string(14'000, 'a') + "\n");
  // The prompt is copied even when the link already carries it.
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal(), std::string(14'000, 'a'));
  EXPECT_FALSE(state.toast);  // opened through the link: nothing to say
  EXPECT_EQ(state.settings.send_target, "claude-code");
  // Loading the file again shows that the chosen agent was saved and not just changed in memory.
  EXPECT_EQ(kiv::core::load_settings(kiv::core::settings_path()).settings.send_target,
            "claude-code");
}

TEST_F(SendToAgentTest, ALongerPromptStartsTheAppWithoutItAndSaysItIsCopied) {
  // One character over the limit switches from the link to starting the app.
  AppState state = state_with(std::string(14'001, 'a'));
  kiv::app::send_to_agent(state, "claude-code", requests);
  // The app gets no argument: the prompt waits on the clipboard.
  EXPECT_EQ(log_of(launched), "started 0\n");
  EXPECT_FALSE(std::filesystem::exists(opened));
  ASSERT_TRUE(requests.clipboard_write);
  EXPECT_EQ(requests.clipboard_write->text.reveal().size(), 14'001u);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text,
            "Too long to send to Claude Code. Copied as a prompt, so paste it there.");
}

TEST_F(SendToAgentTest, WithoutAnAppTheUserIsToldAndUnknownAgentsDoNothing) {
  AppState state = state_with("a note");
  kiv::app::send_to_agent(state, "no-such-agent", requests);
  // An unknown agent id returns before anything is copied or said.
  EXPECT_FALSE(requests.clipboard_write);
  EXPECT_FALSE(state.toast);

  // No agent app installed at all: the Linux wording, never "this Mac".
  kiv::app::send_to_preferred_agent(state, requests, false);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text.find("Mac"), std::string::npos);

  // A prompt that does not fit and an agent whose app is missing.
  std::filesystem::remove(folder.path() / "data/applications/fake-claude.desktop");
  // With 20,000 characters the link is ruled out, and with the desktop entry gone there is no
  // program to start, so both routes fail.
  AppState longer = state_with(std::string(20'000, 'b'));
  kiv::app::send_to_agent(longer, "claude-code", requests);
  ASSERT_TRUE(longer.toast);
  EXPECT_EQ(longer.toast->text, "Claude Code did not open.");
}

TEST_F(SendToAgentTest, CopyAndMergeActOnTheSelectedNotes) {
  AppState state = state_with("# First\nbody");
  kiv::core::NewNote second;
  second.body = "Second";
  ASSERT_TRUE(kiv::core::create_note(vault, second));
  // The second note went straight into the vault, so the state does not list it until it reloads.
  kiv::app::reload_notes(state);
  for (const auto& note : state.notes) state.marked_ids.push_back(note->note.id);
  // Taken before the merge, which clears the marks that this selection is read from.
  const std::vector<kiv::core::NoteRecord> chosen = kiv::app::selected_note_records(state);
  ASSERT_EQ(chosen.size(), 2u);

  kiv::app::copy_selection(state, requests);
  ASSERT_TRUE(requests.clipboard_write);
  const std::string list(requests.clipboard_write->text.reveal());
  // Either order is accepted. The heading's "# " is dropped and just the title is listed.
  EXPECT_THAT(list, ::testing::AnyOf("- First\n- Second", "- Second\n- First"));

  kiv::app::merge_records(state, chosen, std::nullopt, requests);
  ASSERT_TRUE(state.selected_id);
  // The two originals end up archived while the merged note does not, so the count must be exactly
  // two.
  std::size_t archived = 0;
  for (const auto& note : state.notes) archived += note->note.archived ? 1 : 0;
  EXPECT_EQ(archived, 2u);
  EXPECT_TRUE(state.marked_ids.empty());
  ASSERT_TRUE(state.undo);
  EXPECT_EQ(state.undo->label, "Merged");
}

}  // namespace
