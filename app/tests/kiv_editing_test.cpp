// The note editor of the running program never loses a word: notes opened
// by any road show their own text, outside changes to the open note are
// kept beside the user's typing, and every way of ending the program saves
// what was typed. Typing goes through xdotool on a private Xvfb; outside
// writers are this test process; files are read back from disk.

#include <gmock/gmock.h>
#include <signal.h>

#include "kiv_editing_session.h"

namespace {

using kiv::editing_test::EditingSession;
using kiv::editing_test::eventually;
using kiv::editing_test::note_file_text;
using kiv::editing_test::read_text;
using testing::HasSubstr;
using testing::Not;

namespace fs = std::filesystem;

// Writes the note the way an editor does: a new file renamed over it.
void write_by_rename(const fs::path& path, const std::string& text) {
  const fs::path temp = path.parent_path() / (".writer-" + path.filename().string());
  std::ofstream(temp, std::ios::binary) << text;
  fs::rename(temp, path);
}

TEST(KivEditing, EveryRoadIntoANoteShowsItsOwnText) {
  EditingSession session;
  session.write_note("aaa111", "Alpha body");
  session.write_note("bbb222", "Beta body");
  // A link given at the first start opens its note.
  ASSERT_NO_FATAL_FAILURE(session.start({"kiv://open/bbb222"}));
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" more beta");
  EXPECT_TRUE(eventually([&] { return session.notes_containing("more beta") == 1; }));
  EXPECT_THAT(session.note_text("bbb222"), HasSubstr("Beta body more beta"));

  // A note file handed over by a later launch opens in the running program.
  ASSERT_NO_FATAL_FAILURE(session.launch_again({session.note_path("aaa111").string()}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" more alpha");
  EXPECT_TRUE(eventually([&] { return session.notes_containing("more alpha") == 1; }));
  EXPECT_THAT(session.note_text("aaa111"), HasSubstr("Alpha body more alpha"));
  EXPECT_THAT(session.note_text("bbb222"), HasSubstr("Beta body more beta"));

  // And a link handed over by a later launch.
  ASSERT_NO_FATAL_FAILURE(session.launch_again({"kiv://open/bbb222"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" again");
  EXPECT_TRUE(eventually([&] { return session.notes_containing("again") == 1; }));
  EXPECT_THAT(session.note_text("bbb222"), HasSubstr("Beta body more beta again"));
  EXPECT_THAT(session.note_text("aaa111"), HasSubstr("Alpha body more alpha"));

  session.close_window();
  const auto status = session.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

// How an outside program changes the open note while the user types.
enum class OutsideWrite { in_place, by_rename };

class KivOutsideChange : public testing::TestWithParam<OutsideWrite> {};

TEST_P(KivOutsideChange, AChangeWhileTypingIsPendingIsKeptBesideTheTyping) {
  EditingSession session;
  session.write_note("ccc333", "one\ntwo\nthree");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" four");
  // Within the editor's save delay: the typing is still pending.
  const std::string outside = note_file_text("ccc333", "ONE\ntwo\nthree");
  if (GetParam() == OutsideWrite::by_rename)
    write_by_rename(session.note_path("ccc333"), outside);
  else
    std::ofstream(session.note_path("ccc333"), std::ios::binary) << outside;

  EXPECT_TRUE(eventually([&] { return session.notes_containing("four") >= 1; }));
  // Let any later save land too.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string note = session.note_text("ccc333");
  EXPECT_THAT(note, HasSubstr("ONE\ntwo\nthree four"));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_THAT(session.note_text("ccc333"), HasSubstr("ONE\ntwo\nthree four"));
}

INSTANTIATE_TEST_SUITE_P(Writes, KivOutsideChange,
                         testing::Values(OutsideWrite::in_place, OutsideWrite::by_rename));

TEST(KivEditing, AHalfWrittenNoteIsNeverSavedBackOverTheWholeOne) {
  EditingSession session;
  std::string whole;
  for (int i = 1; i <= 300; ++i) whole += "Paragraph " + std::to_string(i) + ".\n\n";
  session.write_note("ddd444", whole);
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  // An outside program writes the note again in two chunks, in place; the
  // user types between them.
  const std::string text = note_file_text("ddd444", whole + "Outside line.\n");
  const std::size_t half = text.find("Paragraph 149.");
  {
    std::ofstream file(session.note_path("ddd444"), std::ios::binary);
    file << text.substr(0, half);
    file.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    session.type("typed");
    file << text.substr(half);
  }
  EXPECT_TRUE(eventually([&] { return session.notes_containing("typed") >= 1; }));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const std::string note = session.note_text("ddd444");
  for (int i = 1; i <= 300; ++i)
    EXPECT_THAT(note, HasSubstr("Paragraph " + std::to_string(i) + ".\n")) << i;
  EXPECT_THAT(note, HasSubstr("Outside line."));
  EXPECT_GE(session.notes_containing("typed"), 1);
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
}

TEST(KivEditing, ANoteThatLeavesTheVaultKeepsItsTyping) {
  EditingSession session;
  session.write_note("eee555", "Kept line\n");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());

  // A sync tool deletes the note and writes it again a moment later: the
  // version it took away, with a line of its own. The typing was saved in
  // that version (typing still pending when the file goes is the unit
  // test's: here a save landing between the read and the delete would be
  // the sync tool's own lost update).
  ASSERT_NO_FATAL_FAILURE(session.type_and_see("first"));
  ASSERT_TRUE(eventually([&] { return session.notes_containing("first") >= 1; }));
  std::string taken = session.note_text("eee555");
  fs::remove(session.note_path("eee555"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  taken.insert(taken.find("\n---\n", 4) + 5, "Synced line\n");
  std::ofstream(session.note_path("eee555"), std::ios::binary) << taken;
  EXPECT_TRUE(eventually([&] { return session.notes_containing("first") >= 1; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_GE(session.notes_containing("Synced line"), 1);

  // Deleted for good while the typing is still pending (the keys are sent,
  // the save delay has not passed): the typing becomes a note of its own.
  // Waiting for the keys on screen first could outlast the save delay, and
  // a saved note that is then deleted is simply deleted.
  session.type("second");
  fs::remove(session.note_path("eee555"));
  EXPECT_TRUE(eventually([&] { return session.notes_containing("second") == 1; }));
  EXPECT_FALSE(fs::exists(session.note_path("eee555")));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_EQ(session.notes_containing("second"), 1);
}

// Every way of ending the program right after a keystroke.
enum class Ending { close_window, sigterm, sigint, sighup, display_lost };

class KivEnding : public testing::TestWithParam<Ending> {};

TEST_P(KivEnding, SavesTheKeystrokeJustTyped) {
  EditingSession session;
  session.write_note("fff666", "Before");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  ASSERT_NO_FATAL_FAILURE(session.type_and_see(" lastword"));
  switch (GetParam()) {
    case Ending::close_window:
      session.close_window();
      break;
    case Ending::sigterm:
      ::kill(session.kiv().pid(), SIGTERM);
      break;
    case Ending::sigint:
      ::kill(session.kiv().pid(), SIGINT);
      break;
    case Ending::sighup:
      ::kill(session.kiv().pid(), SIGHUP);
      break;
    case Ending::display_lost:
      // The X server drops the program's connection.
      ASSERT_TRUE(
          kiv::testkit::run_x11_tool(session.display(), "xkill", {"-id", session.window()}));
      break;
  }
  ASSERT_TRUE(session.wait_for_exit());
  // Keys still queued for the next frame when the end comes are not the
  // editor's yet; what it had is in the note.
  const std::string note = session.note_text("fff666");
  EXPECT_THAT(note, HasSubstr("Before l"));
  // And its line in INDEX.md: the end waits for the index thread's write.
  const std::size_t body = note.find("---\n", 4) + 4;
  const std::string title = note.substr(body, note.find('\n', body) - body);
  EXPECT_THAT(read_text(session.vault() / "INDEX.md"), HasSubstr("- [" + title + "](./"));
}

INSTANTIATE_TEST_SUITE_P(Roads, KivEnding,
                         testing::Values(Ending::close_window, Ending::sigterm, Ending::sigint,
                                         Ending::sighup, Ending::display_lost));

TEST(KivEditing, AFailedSaveRetriesOnItsOwnAndClosingKeepsTheText) {
  EditingSession session;
  session.write_note("ggg777", "Start\n");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());

  // The vault folder is renamed away while the user types, then comes back:
  // the save succeeds without anyone touching the program.
  const fs::path away = session.home() / "vault-away";
  fs::rename(session.vault(), away);
  ASSERT_NO_FATAL_FAILURE(session.type_and_see("retried"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_FALSE(fs::exists(session.vault()));
  fs::rename(away, session.vault());
  EXPECT_TRUE(eventually([&] { return session.notes_containing("retried") == 1; }));

  // Gone at the end: the text waits in a recovery file, and the next start
  // puts it back into the vault.
  fs::rename(session.vault(), away);
  ASSERT_NO_FATAL_FAILURE(session.type_and_see("rescued"));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
  fs::rename(away, session.vault());
  EXPECT_EQ(session.notes_containing("rescued"), 0);
  ASSERT_TRUE(fs::exists(session.recovery_folder()));
  EXPECT_FALSE(fs::is_empty(session.recovery_folder()));
  ASSERT_NO_FATAL_FAILURE(session.start());
  EXPECT_TRUE(eventually([&] { return session.notes_containing("rescued") >= 1; }));
  EXPECT_TRUE(eventually([&] { return fs::is_empty(session.recovery_folder()); }));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
}

TEST(KivEditing, AReadOnlyNoteIsNotWrittenAndALinkedNoteIsWrittenThroughItsLink) {
  EditingSession session;
  session.write_note("iii999", "Locked text");
  fs::permissions(session.note_path("iii999"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" not saved");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_THAT(session.note_text("iii999"), Not(HasSubstr("not saved")));
  EXPECT_EQ(fs::status(session.note_path("iii999")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
  // The text was kept for the next start rather than dropped.
  EXPECT_FALSE(fs::is_empty(session.recovery_folder()));
}

TEST(KivEditing, ALinkedNoteKeepsItsLinkAndALinkOutOfTheVaultIsNeverRead) {
  EditingSession session;
  // A note that is a link to a file in a subfolder of the vault.
  fs::create_directories(session.vault() / "real");
  const fs::path real = session.vault() / "real" / "target.txt";
  std::ofstream(real, std::ios::binary) << note_file_text("jjj000", "Linked text");
  fs::create_symlink(real, session.note_path("jjj000"));
  // And one planted to a private file outside the vault.
  const fs::path secret = session.home() / "private.txt";
  std::ofstream(secret, std::ios::binary) << note_file_text("kkk111", "Secret first line");
  fs::create_symlink(secret, session.note_path("kkk111"));
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" edited");
  EXPECT_TRUE(
      eventually([&] { return read_text(real).find("Linked text edited") != std::string::npos; }));
  EXPECT_TRUE(fs::is_symlink(session.note_path("jjj000")));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
  EXPECT_THAT(read_text(session.vault() / "INDEX.md"), Not(HasSubstr("Secret")));
  EXPECT_THAT(read_text(secret), HasSubstr("Secret first line"));
}

TEST(KivEditing, AChangeThatKeepsSizeAndTimeIsStillSeen) {
  EditingSession session;
  session.write_note("lll222", "alpha beta");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  // A restore (`cp -p`, `rsync -t`): same size, same modification time.
  const fs::path path = session.note_path("lll222");
  const auto time = fs::last_write_time(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << note_file_text("lll222", "ALPHA beta");
  fs::last_write_time(path, time);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  session.type(" typed");
  EXPECT_TRUE(eventually([&] { return session.notes_containing("typed") >= 1; }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_THAT(session.note_text("lll222"), HasSubstr("ALPHA beta typed"));
  session.close_window();
  ASSERT_TRUE(session.wait_for_exit());
}

}  // namespace
