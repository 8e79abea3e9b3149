// A user and an outside program edit the same note for a few minutes: the
// user types a word every half second or so, the other program adds a line
// of its own every half second or so, by rename or in place, in one write or
// two. Nothing either of them wrote may go missing, and a hard kill in the
// middle of it all leaves a whole note.

#include <gmock/gmock.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <regex>
#include <set>

#include "kiv_editing_session.h"

namespace {

using kiv::editing_test::EditingSession;
using kiv::editing_test::eventually;
using kiv::editing_test::read_text;

namespace fs = std::filesystem;

constexpr int kRounds = 200;

std::string token(char kind, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%04dq", kind, n);
  return text;
}

// What the other program does: it reads the note, puts its line first in
// the body and writes the note back in one of its four ways.
class OutsideWriter {
 public:
  OutsideWriter(fs::path note, unsigned seed) : m_note(std::move(note)), m_random(seed) {}

  // One line added (none when the note changed while it was read); false
  // when the note was unreadable or a line written earlier was missing from
  // it (both faults of the program under test).
  bool write_one() {
    const std::string text = read_text(m_note);
    const std::size_t end = text.find("\n---\n", 4);
    if (!text.starts_with("---\n") || end == std::string::npos) {
      m_fault = "the note is not whole: " + text.substr(0, 200);
      return false;
    }
    for (int n = 0; n < m_written; ++n)
      if (text.find(token('o', n)) == std::string::npos) {
        m_fault = "the outside line " + token('o', n) + " went missing";
        return false;
      }
    const std::string line = token('o', m_written) + " from the other program\n";
    std::string next = text.substr(0, end + 5) + line + text.substr(end + 5);
    const bool by_rename = m_random() % 2 == 0;
    const bool two_chunks = m_random() % 2 == 0;
    // Like a careful editor, it writes only over the version it read: a
    // save of Kiv's since then would otherwise be lost by this program, not
    // by Kiv. (On a loaded machine this thread can sleep between its read
    // and its write for longer than Kiv takes to save.)
    auto unchanged = [&] { return read_text(m_note) == text; };
    if (by_rename) {
      const fs::path temp = m_note.parent_path() / ".outside-writer.tmp";
      std::ofstream(temp, std::ios::binary) << next;
      if (!unchanged()) {
        fs::remove(temp);
        return true;
      }
      fs::rename(temp, m_note);
    } else {
      if (!unchanged()) return true;
      std::ofstream out(m_note, std::ios::binary | std::ios::trunc);
      if (two_chunks) {
        out << next.substr(0, next.size() / 2) << std::flush;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + m_random() % 80));
        out << next.substr(next.size() / 2);
      } else {
        out << next;
      }
    }
    ++m_written;
    return true;
  }

  int written() const { return m_written; }
  const std::string& fault() const { return m_fault; }

 private:
  fs::path m_note;
  std::mt19937 m_random;
  int m_written = 0;
  std::string m_fault;
};

TEST(KivSharedNote, TypingBesideAnOutsideWriterLosesNothingAndAKillTearsNothing) {
  EditingSession session;
  session.write_note("hhh888", "The shared note\n");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());
  // The first word shows before the other program starts, so the editor
  // holds the note with the caret at its end.
  ASSERT_NO_FATAL_FAILURE(session.type_and_see(" " + token('u', 0)));

  std::atomic<bool> typing{true};
  std::atomic<bool> writer_ok{true};
  OutsideWriter writer(session.note_path("hhh888"), 7);
  std::thread outside([&] {
    std::mt19937 random(11);
    while (typing && writer_ok) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200 + random() % 800));
      if (!writer.write_one()) writer_ok = false;
    }
  });
  std::mt19937 random(3);
  int typed = 1;
  for (; typed < kRounds && writer_ok; ++typed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + random() % 500));
    session.type(" " + token('u', typed));
  }
  typing = false;
  outside.join();
  ASSERT_TRUE(writer_ok) << writer.fault();
  ASSERT_GT(writer.written(), kRounds / 4);

  // Every word and every line is in the note or in a conflict copy beside
  // it, once the last save is through.
  auto all_text = [&] {
    std::string all;
    for (const std::string& note : session.note_texts()) all += note;
    return all;
  };
  auto missing = [&] {
    std::set<std::string> gone;
    const std::string all = all_text();
    for (int n = 0; n < typed; ++n)
      if (all.find(token('u', n)) == std::string::npos) gone.insert(token('u', n));
    for (int n = 0; n < writer.written(); ++n)
      if (all.find(token('o', n)) == std::string::npos) gone.insert(token('o', n));
    return gone;
  };
  EXPECT_TRUE(eventually([&] { return missing().empty(); }, std::chrono::seconds(20)))
      << testing::PrintToString(missing()) << "\nin:\n"
      << all_text();
  // A conflict copy is a note of its own, under a name the list shows.
  const std::regex note_name("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9a-z]{6}\\.md");
  for (const auto& entry : fs::directory_iterator(session.vault())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".md" || name == "INDEX.md" || name == "SKILL.md") continue;
    EXPECT_TRUE(std::regex_match(name, note_name)) << name;
  }
  // The note itself still holds every outside line: conflicts keep the
  // other program's version in place.
  const std::string note = session.note_text("hhh888");
  for (int n = 0; n < writer.written(); ++n)
    EXPECT_NE(note.find(token('o', n)), std::string::npos) << token('o', n);

  // A hard kill while the editor saves leaves a whole note.
  session.type(" " + token('k', 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(550));
  ::kill(session.kiv().pid(), SIGKILL);
  ASSERT_TRUE(session.wait_for_exit());
  const std::string after = session.note_text("hhh888");
  EXPECT_TRUE(after.starts_with("---\n") && after.find("\n---\n", 4) != std::string::npos)
      << after.substr(0, 200);
  EXPECT_GE(after.size(), note.size());
}

}  // namespace
