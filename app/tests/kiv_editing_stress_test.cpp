// A user types into the open note while another program keeps rewriting
// the same note (by rename and in place, whole and in two chunks): at the
// end every typed word and every outside line is in the note or in its
// conflict copy, the note never lost what the other program had written,
// and a SIGKILL in the middle of it leaves every note file whole.

#include <gmock/gmock.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <random>

#include "kiv_editing_session.h"

namespace {

using kiv::editing_test::EditingSession;
using kiv::editing_test::eventually;
using kiv::editing_test::note_file_text;
using kiv::editing_test::read_text;

namespace fs = std::filesystem;

// Rounds of one typed word each (0.3–0.8 s apart). A full run of 200 rounds
// takes about two minutes on its own; KIV_STRESS_ROUNDS asks for another
// count.
constexpr int kStressRounds = 40;

int stress_rounds() {
  const char* asked = std::getenv("KIV_STRESS_ROUNDS");
  return asked && *asked ? std::max(1, std::atoi(asked)) : kStressRounds;
}

constexpr std::string_view kOpen = "---\n";
constexpr std::string_view kClose = "\n---\n";

// The body of a note file; nothing when its front matter is not whole.
std::optional<std::string> body_of(const std::string& file) {
  if (!file.starts_with(kOpen)) return std::nullopt;
  const std::size_t end = file.find(kClose, kOpen.size() - 1);
  if (end == std::string::npos) return std::nullopt;
  return file.substr(end + kClose.size());
}

enum class WriteMode { rename_whole, rename_chunks, in_place_whole, in_place_chunks };

// The other program: now and then puts a line of its own at the top of the
// note's body, and checks that the note still holds every line it wrote.
class OutsideWriter {
 public:
  OutsideWriter(fs::path note, std::string id) : m_note(std::move(note)), m_id(std::move(id)) {
    m_thread = std::thread([this] { run(); });
  }
  ~OutsideWriter() { stop(); }

  void stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  std::vector<std::string> losses() {
    std::lock_guard lock(m_mutex);
    return m_losses;
  }

 private:
  void run() {
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> pause(200, 1000);
    for (int round = 0; !m_stop; ++round) {
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(pause(random));
      while (!m_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (m_stop) return;
      write_once(static_cast<WriteMode>(round % 4), round);
    }
  }

  void write_once(WriteMode mode, int round) {
    const std::string file = read_text(m_note);
    const std::optional<std::string> body = body_of(file);
    // Mid-save of Kiv's, or a file Kiv left away for a moment: next time.
    if (!body) return;
    {
      std::lock_guard lock(m_mutex);
      for (const std::string& line : m_lines)
        if (body->find(line + "\n") == std::string::npos)
          m_losses.push_back(line + " gone before round " + std::to_string(round));
    }
    const std::string line = "outside-line-" + std::to_string(round);
    const std::string text = file.substr(0, file.size() - body->size()) + line + "\n" + *body;
    const std::size_t half = text.size() / 2;
    const bool chunks = mode == WriteMode::rename_chunks || mode == WriteMode::in_place_chunks;
    const bool by_rename = mode == WriteMode::rename_whole || mode == WriteMode::rename_chunks;
    const fs::path target =
        by_rename ? m_note.parent_path() / (".outside-" + m_note.filename().string()) : m_note;
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      if (chunks) {
        out << text.substr(0, half);
        out.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        out << text.substr(half);
      } else {
        out << text;
      }
    }
    if (by_rename) fs::rename(target, m_note);
    std::lock_guard lock(m_mutex);
    m_lines.push_back(line);
  }

  fs::path m_note;
  std::string m_id;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
  std::vector<std::string> m_losses;
  std::thread m_thread;
};

std::string all_notes(const EditingSession& session) {
  std::string all;
  for (const std::string& text : session.note_texts()) all += text + "\n";
  return all;
}

TEST(KivEditingStress, TypingAgainstAnOutsideWriterLosesNothing) {
  EditingSession session;
  session.write_note("hhh888", "Top of the note\n\nTyping goes here:");
  ASSERT_NO_FATAL_FAILURE(session.start());
  ASSERT_NO_FATAL_FAILURE(session.open_first_note());
  ASSERT_NO_FATAL_FAILURE(session.click_into_editor());

  const int rounds = stress_rounds();
  std::vector<std::string> words;
  {
    OutsideWriter writer(session.note_path("hhh888"), "hhh888");
    std::mt19937 random(77);
    std::uniform_int_distribution<int> pause(300, 800);
    for (int round = 0; round < rounds; ++round) {
      const std::string word = "word" + std::to_string(round) + "x";
      ASSERT_NO_FATAL_FAILURE(session.xdotool({"key", "ctrl+End", "type", " " + word}));
      words.push_back(word);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    writer.stop();
    const std::vector<std::string> lines = writer.lines();
    EXPECT_GT(lines.size(), 0u);
    EXPECT_THAT(writer.losses(), testing::IsEmpty());

    // Once things rest, every word is in the note or in a conflict copy, and
    // every outside line is in the note.
    EXPECT_TRUE(eventually([&] {
      const std::string all = all_notes(session);
      return std::ranges::all_of(
          words, [&](const std::string& w) { return all.find(w) != std::string::npos; });
    }));
    const std::string all = all_notes(session);
    for (const std::string& word : words) EXPECT_NE(all.find(word), std::string::npos) << word;
    const std::string note = session.note_text("hhh888");
    for (const std::string& line : lines) EXPECT_NE(note.find(line), std::string::npos) << line;
  }

  // Killed while both keep writing: every note file is still whole.
  {
    OutsideWriter writer(session.note_path("hhh888"), "hhh888");
    for (int round = 0; round < 6; ++round) {
      ASSERT_NO_FATAL_FAILURE(
          session.xdotool({"key", "ctrl+End", "type", " killed" + std::to_string(round)}));
      std::this_thread::sleep_for(std::chrono::milliseconds(350));
    }
    ::kill(session.kiv().pid(), SIGKILL);
    writer.stop();
  }
  ASSERT_TRUE(session.wait_for_exit());
  for (const std::string& text : session.note_texts())
    EXPECT_TRUE(body_of(text).has_value()) << text.substr(0, 200);
  // The outside writer's own last write may be the torn one only while it
  // writes; it finished before this check.
}

}  // namespace
