#include "kiv-win-panels/file_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "kiv-win-panels/file_save_job.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::panels {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::read_file;
using testkit::TempFolder;

struct FakeHost : FileWindowHost {
  core::Vault the_vault;
  std::vector<core::NewNote> added;
  core::Vault vault() override { return the_vault; }
  i18n::UiLanguage language() override { return i18n::kEnglish; }
  void add_note(core::NewNote note) override { added.push_back(std::move(note)); }
  void reveal(const fs::path&) override {}
  void open_link(const std::string&) override {}
  bool snappy = false;
  bool snappy_motion() override { return snappy; }
};

// Another program's write: new bytes and a modification time that surely
// differs from the one the window saw.
void write_outside(const fs::path& path, std::string_view text) {
  const auto before = fs::last_write_time(path);
  testkit::write_file(path, text);
  fs::last_write_time(path, before + 2s);
}

struct FileWindow : ::testing::Test {
  TempFolder folder;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  FileWindowState state = file_window_initial_state(host);
  FileClock::time_point t0 = FileClock::now();

  void edit(std::string text, FileClock::time_point when) {
    state.editor = oskel::edit_model_from_str(text);
    file_window_text_changed(state, when);
  }
};

TEST_F(FileWindow, TypingSavesOnceSixTenthsOfASecondAfterTheLastKey) {
  const fs::path file = folder.write("plan.md", "old");
  file_window_open_file_message(state, file.string(), 0);
  EXPECT_EQ(state.editor.text, "old");
  edit("new", t0);
  edit("newer", t0 + 300ms);
  FileTick tick = file_window_tick(state, t0 + 899ms);
  EXPECT_EQ(read_file(file), "old");
  ASSERT_FALSE(tick.wake_after.empty());
  EXPECT_EQ(tick.wake_after.front(), 1ms);
  tick = file_window_tick(state, t0 + 900ms);
  EXPECT_TRUE(tick.changed);
  EXPECT_EQ(state.saving, "newer");  // on the save thread
  EXPECT_EQ(file_window_finish_save(state, t0 + 900ms), SaveOutcome::saved);
  EXPECT_EQ(read_file(file), "newer");
  EXPECT_FALSE(state.pending_since);
  // The next look finds its own write known and reloads nothing.
  EXPECT_FALSE(file_window_tick(state, t0 + 2s).changed);
}

// The tick hands the text to the save thread and goes on: with that thread
// held, nothing is on disk, the editor keeps the typing (no look at the
// disk takes it over meanwhile), and typing more waits for the save in
// flight; the outcome is taken once the thread says it is back.
TEST_F(FileWindow, ASaveRunsOffTheWindowsThreadAndItsOutcomeIsTakenLater) {
  const fs::path file = folder.write("plan.md", "old");
  file_window_open_file_message(state, file.string(), 0);
  std::latch held(1);
  std::atomic<bool> done = false;
  std::atomic<std::thread::id> writer;
  state.save_job = std::make_shared<FileSaveJob>([&] { done = true; },
                                                 [&] {
                                                   held.wait();
                                                   writer = std::this_thread::get_id();
                                                 });
  edit("new", t0);
  FileTick tick = file_window_tick(state, t0 + 600ms);
  EXPECT_EQ(state.saving, "new");
  EXPECT_FALSE(state.pending_since);
  EXPECT_TRUE(std::ranges::find(tick.wake_after, kFileSaveCheck) != tick.wake_after.end());
  edit("newer", t0 + 700ms);
  file_window_tick(state, t0 + 2s);  // due, but one save at a time
  EXPECT_EQ(state.saving, "new");
  EXPECT_EQ(read_file(file), "old");
  EXPECT_EQ(state.editor.text, "newer");
  EXPECT_EQ(file_window_take_save(state, t0 + 2s), SaveOutcome::nothing);

  held.count_down();
  while (!done) std::this_thread::sleep_for(1ms);
  EXPECT_NE(writer.load(), std::this_thread::get_id());
  file_window_tick(state, t0 + 2s);  // takes "new" back, hands over "newer"
  EXPECT_EQ(state.saving, "newer");
  EXPECT_EQ(file_window_finish_save(state, t0 + 2s), SaveOutcome::saved);
  EXPECT_EQ(read_file(file), "newer");
  EXPECT_FALSE(file_window_tick(state, t0 + 3s).changed);  // its own write is known
}

TEST_F(FileWindow, AnOutsideEditWhileAnEditWaitsIsKeptAndOursGoesToAConflictCopy) {
  const fs::path file = folder.write("plan.md", "shared start");
  file_window_open_file_message(state, file.string(), 0);
  edit("our edit", t0);
  write_outside(file, "their edit");
  EXPECT_EQ(file_window_save(state, t0 + 1s), SaveOutcome::conflict);
  EXPECT_EQ(read_file(file), "their edit");
  EXPECT_EQ(read_file(folder.path() / "plan (conflict 1).md"), "our edit");
  EXPECT_EQ(state.editor.text, "their edit");
  ASSERT_TRUE(state.toast);
  EXPECT_NE(state.toast->text.find("plan (conflict 1).md"), std::string::npos);
  // A second conflict takes the next free name.
  edit("ours again", t0 + 2s);
  write_outside(file, "theirs again");
  EXPECT_EQ(file_window_save(state, t0 + 3s), SaveOutcome::conflict);
  EXPECT_EQ(read_file(folder.path() / "plan (conflict 2).md"), "ours again");
}

TEST_F(FileWindow, ATouchedFileWithTheSameTextIsNoConflict) {
  const fs::path file = folder.write("plan.md", "same");
  file_window_open_file_message(state, file.string(), 0);
  edit("ours", t0);
  write_outside(file, "same");
  EXPECT_EQ(file_window_save(state, t0 + 1s), SaveOutcome::saved);
  EXPECT_EQ(read_file(file), "ours");
}

TEST_F(FileWindow, ACleanEditorTakesOverOutsideChangesAndKeepsItsCaretForTheSameText) {
  const fs::path file = folder.write("plan.md", "one two");
  file_window_open_file_message(state, file.string(), 0);
  oskel::edit_set_selection(state.editor, 3, 3);
  write_outside(file, "one two");
  EXPECT_TRUE(file_window_tick(state, t0).changed);
  EXPECT_EQ(state.editor.caret, 3u);
  write_outside(file, "three");
  file_window_tick(state, t0);
  EXPECT_EQ(state.editor.text, "three");
}

TEST_F(FileWindow, APrivateFileStaysPrivateAfterASave) {
  const fs::path file = folder.write("diary.md", "secret", 0600);
  file_window_open_file_message(state, file.string(), 0);
  edit("more secret", t0);
  ASSERT_EQ(file_window_save(state, t0), SaveOutcome::saved);
  struct stat status;
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(FileWindow, AFailedSaveKeepsTheTextSaysSoAndRetries) {
  const fs::path file = folder.write("sub/plan.md", "old");
  file_window_open_file_message(state, file.string(), 0);
  edit("precious", t0);
  fs::remove_all(folder.path() / "sub");
  testkit::write_file(folder.path() / "sub", "a file where the folder was");
  EXPECT_EQ(file_window_save(state, t0), SaveOutcome::failed);
  EXPECT_EQ(state.editor.text, "precious");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Can't save this file");
  EXPECT_EQ(state.pending_since, t0);
  // Nothing is left behind, and the retry writes once the folder is back.
  fs::remove(folder.path() / "sub");
  fs::create_directory(folder.path() / "sub");
  file_window_tick(state, t0 + 600ms);
  EXPECT_EQ(file_window_finish_save(state, t0 + 600ms), SaveOutcome::saved);
  EXPECT_EQ(read_file(file), "precious");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path() / "sub"))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"plan.md"});
}

TEST_F(FileWindow, AFileThatIsNotTextIsNeverOverwritten) {
  const fs::path file = folder.write("photo.md", std::string("\xFF\xD8\xFF\x00", 4));
  file_window_open_file_message(state, file.string(), 0);
  EXPECT_TRUE(state.editor.text.empty());
  edit("typed", t0);
  EXPECT_EQ(file_window_save(state, t0), SaveOutcome::conflict);
  EXPECT_EQ(read_file(file), std::string("\xFF\xD8\xFF\x00", 4));
  EXPECT_EQ(read_file(folder.path() / "photo (conflict 1).md"), "typed");
}

struct VaultFileWindow : FileWindow {
  core::NoteRecord note;
  void SetUp() override {
    auto vault = core::open_vault(folder.path());
    ASSERT_TRUE(vault);
    host->the_vault = *vault;
    core::NewNote fresh;
    fresh.body = "vault body";
    auto created = core::create_note(*vault, fresh);
    ASSERT_TRUE(created);
    note = *created;
    file_window_open_note(state, note.note.id);
    ASSERT_EQ(state.editor.text, "vault body");
  }
  core::NoteRecord stored() { return *core::find_note(host->the_vault, note.note.id); }
};

TEST_F(VaultFileWindow, SavesTheBodyAndKeepsAnOutsideFrontMatterChange) {
  core::NoteRecord pinned = stored();
  pinned.note.pin = true;
  ASSERT_TRUE(core::save_note(host->the_vault, pinned));
  fs::last_write_time(folder.path() / note.file_name,
                      fs::last_write_time(folder.path() / note.file_name) + 2s);
  edit("edited body", t0);
  EXPECT_EQ(file_window_save(state, t0), SaveOutcome::saved);
  EXPECT_EQ(stored().body, "edited body");
  EXPECT_TRUE(stored().note.pin);
}

TEST_F(VaultFileWindow, ANoteThatCannotBeWrittenKeepsTheTextSaysSoAndRetries) {
  const fs::path root = folder.path();
  edit("kept body", t0);
  fs::rename(root, root.string() + "-away");
  EXPECT_EQ(file_window_save(state, t0), SaveOutcome::failed);
  EXPECT_EQ(state.editor.text, "kept body");
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Can't save this file");
  EXPECT_EQ(state.pending_since, t0);
  fs::rename(root.string() + "-away", root);
  file_window_tick(state, t0 + 600ms);
  EXPECT_EQ(file_window_finish_save(state, t0 + 600ms), SaveOutcome::saved);
  EXPECT_EQ(stored().body, "kept body");
}

TEST_F(VaultFileWindow, AnOutsideBodyChangeKeepsBothAsTwoNotes) {
  core::NoteRecord theirs = stored();
  theirs.body = "their body";
  ASSERT_TRUE(core::save_note(host->the_vault, theirs));
  fs::last_write_time(folder.path() / note.file_name,
                      fs::last_write_time(folder.path() / note.file_name) + 2s);
  edit("our body", t0);
  EXPECT_EQ(file_window_save(state, t0), SaveOutcome::conflict);
  EXPECT_EQ(stored().body, "their body");
  EXPECT_EQ(state.editor.text, "their body");
  auto listed = core::vault_list_notes(host->the_vault);
  ASSERT_TRUE(listed);
  std::vector<std::string> bodies;
  for (const auto& record : *listed) bodies.push_back(record->body);
  std::ranges::sort(bodies);
  EXPECT_EQ(bodies, (std::vector<std::string>{"our body", "their body"}));
}

// The list holds the vault's notes but the archived ones; the open request
// brings it in only when its bit 0 asks, and otherwise leaves the sidebar
// as it was.
TEST_F(VaultFileWindow, TheListLeavesOutArchivedNotesAndOpensOnlyOnBitZero) {
  core::NewNote old;
  old.body = "archived body";
  auto archived = core::create_note(host->the_vault, old);
  ASSERT_TRUE(archived);
  archived->note.archived = true;
  ASSERT_TRUE(core::save_note(host->the_vault, *archived));
  const fs::path outside = folder.write("elsewhere/plan.md", "# Plan");

  file_window_open_file_message(state, outside.string(), 0);
  EXPECT_FALSE(state.sidebar_open);
  file_window_open_file_message(state, outside.string(), 1);
  EXPECT_TRUE(state.sidebar_open);
  ASSERT_EQ(state.notes.size(), 1u);
  EXPECT_EQ(state.notes[0].note.id, note.note.id);
  file_window_open_file_message(state, outside.string(), 0);
  EXPECT_TRUE(state.sidebar_open);
}

TEST_F(FileWindow, SidebarToggleAndDividerFollowTheMeasuredSizes) {
  oskel::WindowRequests early;
  file_window_toggle_sidebar(state, early);  // nothing measured yet
  EXPECT_FALSE(state.sidebar_open);
  EXPECT_FALSE(early.size);

  host->snappy = true;
  state.root_size = std::pair{747.0f, 600.0f};
  oskel::WindowRequests opened;
  file_window_toggle_sidebar(state, opened);
  ASSERT_TRUE(opened.size);
  EXPECT_FLOAT_EQ(opened.size->width, 747 + 7 + 300);
  EXPECT_FLOAT_EQ(opened.size->height, 600);
  EXPECT_FALSE(opened.size->animate);
  EXPECT_TRUE(opened.wake_after.empty());
  EXPECT_FALSE(state.sidebar_anim_end);
  EXPECT_TRUE(state.sidebar_open);

  // Closing takes the list's measured width, animated, and wakes the
  // window when the reveal ends.
  host->snappy = false;
  state.root_size = std::pair{1054.0f, 600.0f};
  state.list_width = 280;
  oskel::WindowRequests closed;
  file_window_toggle_sidebar(state, closed, t0);
  ASSERT_TRUE(closed.size);
  EXPECT_FLOAT_EQ(closed.size->width, 1054 - 7 - 280);
  EXPECT_TRUE(closed.size->animate);
  ASSERT_EQ(closed.wake_after.size(), 1u);
  EXPECT_EQ(closed.wake_after[0].seconds, 0u);
  EXPECT_EQ(closed.wake_after[0].nanos, 420'000'000u);
  EXPECT_EQ(state.sidebar_anim_end, t0 + 420ms);
  EXPECT_FLOAT_EQ(state.pinned_editor_width, 1054 - 7 - 280 - 14);
  EXPECT_FLOAT_EQ(state.toggle_width, 280);
  EXPECT_FALSE(state.sidebar_open);

  state.root_size = std::pair{600.0f, 600.0f};
  const std::pair<float, float> drags[] = {{50, 299}, {-500, 200}};  // (translation, width)
  for (auto [translation, width] : drags) {
    file_window_divider_drag(state, DragPhase::start, 0);
    file_window_divider_drag(state, DragPhase::move, translation);
    file_window_divider_drag(state, DragPhase::end, translation);
    EXPECT_FLOAT_EQ(state.sidebar_width, width) << translation;
    EXPECT_FALSE(state.dragging);
  }
}

TEST_F(FileWindow, AddToKivSavesFirstAndSkipsABlankText) {
  const fs::path file = folder.write("plan.md", "old");
  file_window_open_file_message(state, file.string(), 0);
  edit("  keep this  ", t0);
  file_window_add_to_kiv(state, t0);
  EXPECT_EQ(state.saving, "  keep this  ");  // handed to the save thread first
  EXPECT_EQ(file_window_finish_save(state, t0), SaveOutcome::saved);
  EXPECT_EQ(read_file(file), "  keep this  ");
  ASSERT_EQ(host->added.size(), 1u);
  EXPECT_EQ(host->added[0].body, "keep this");
  edit(" \n", t0);
  file_window_add_to_kiv(state, t0);
  EXPECT_EQ(host->added.size(), 1u);
}

TEST(FileWindowLinkBubble, ShowsAFileNameAHostOrTheTarget) {
  const std::pair<const char*, LinkLabel> cases[] = {
      {"https://Ann:pw@Maps.Example.com:8080/a?b=c#d", {"maps.example.com", false}},
      {"http://example.org", {"example.org", false}},
      {"https://.hidden.example/", {"https://.hidden.example/", false}},
      {"https://exa_mple.com/", {"https://exa_mple.com/", false}},
      {"https://", {"https://", false}},
      {"file:///home/ann/notes/plan.md", {"plan.md", true}},
      {"file://localhost/tmp/x.txt", {"x.txt", true}},
      {"file:///tmp/some/dir/", {"dir", true}},
      {"file:///", {"/", true}},
      {"mailto:ann@example.com", {"mailto:ann@example.com", false}},
  };
  for (const auto& [target, label] : cases) EXPECT_EQ(link_bubble_label(target), label) << target;
  EXPECT_EQ(link_bubble_label("https://" + std::string(254, 'a')).text,
            "https://" + std::string(254, 'a'));
  // The bubble's left edge stays 8 points inside even a narrow window.
  EXPECT_FLOAT_EQ(link_bubble_left(100, 747), 88);
  EXPECT_FLOAT_EQ(link_bubble_left(700, 747), 519);
  EXPECT_FLOAT_EQ(link_bubble_left(100, 230), 8);
  EXPECT_FLOAT_EQ(link_bubble_left(2, 747), 8);
}

}  // namespace
}  // namespace kiv::panels
