/*
 * Tests the job that proposes tags for new notes, and the helpers that choose which notes qualify
 * and which known tags to offer. A pass goes over the vault, remembers the notes it has seen and
 * asks a callback about those that are new, long enough, not archived and without suggestions.
 * Answers are saved to the note as suggested tags. The memory of seen notes lives in the TagJob,
 * so passes that should share it must use the same object.
 */
#include "app-jobs/tag_job.h"

#include <gtest/gtest.h>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

const std::string kLong = "A note long enough to be worth some tags.";  // 41 characters

class TagVault : public testing::Test {
 protected:
  // The extra text goes into the front matter as it is, so it has to end with a line break.
  void add(const std::string& id, const std::string& created, const std::string& body,
           const std::string& extra = "") {
    folder.write("2026-01-02-" + id + ".md",
                 "---\ncreated: " + created + "\n" + extra + "---\n" + body + "\n");
  }
  core::Vault vault() { return *core::open_vault(folder.path()); }
  std::vector<std::string> suggested(const std::string& id) {
    return core::find_note(vault(), id)->note.suggested_tags;
  }
  // The callback refers to the fixture: it records what it was asked and returns whatever answer
  // holds at that moment. Notes created before the job's fixed start time, 2026-01-02 at midnight,
  // don't count as new.
  TagJob job() {
    return {
        vault(), "2026-01-02T00:00:00.000Z",
        [this](const TagRequest&, const std::string& body, const std::vector<std::string>& vocab,
               const std::vector<std::string>&) -> Result<std::vector<std::string>> {
          asked.push_back(body);
          vocabulary = vocab;
          return answer;
        }};
  }
  testkit::TempFolder folder;
  std::vector<std::string> asked;
  std::vector<std::string> vocabulary;
  Result<std::vector<std::string>> answer = std::vector<std::string>{"ideas", "work"};
};

// Only bbbbbb passes every check. The others are too old, too short once trimmed, already have
// suggestions, or are archived.
TEST_F(TagVault, AsksOnceForEachNewNoteWorthTagging) {
  add("aaaaaa", "2026-01-01T09:00:00.000Z", kLong);                              // before the start
  add("bbbbbb", "2026-01-02T09:00:00.000Z", kLong, "tags:\n  - Work\n");         // new
  add("cccccc", "2026-01-02T09:00:01.000Z", "  " + kLong.substr(0, 39) + "  ");  // 39: too short
  add("dddddd", "2026-01-02T09:00:02.000Z", kLong, "suggested_tags:\n  - old\n");
  add("eeeeee", "2026-01-02T09:00:03.000Z", kLong, "archived: true\n");
  TagJob tags = job();
  tag_pass(tags, {.suggest_tags = true});
  EXPECT_EQ(asked.size(), 1u);
  // "work" is left out: the note has "Work" already.
  EXPECT_EQ(suggested("bbbbbb"), (std::vector<std::string>{"ideas"}));
  EXPECT_TRUE(suggested("aaaaaa").empty());
  tag_pass(tags, {.suggest_tags = true});
  EXPECT_EQ(asked.size(), 1u);  // seen: never asked again
}

TEST_F(TagVault, NotesSeenWhileTheSettingWasOffStaySkipped) {
  add("ffffff", "2026-01-02T09:00:00.000Z", kLong);
  TagJob tags = job();
  // A pass with the setting off still marks the notes as seen; otherwise switching it on would ask
  // about all notes written in the meantime.
  tag_pass(tags, {.suggest_tags = false});
  tag_pass(tags, {.suggest_tags = true});
  EXPECT_TRUE(asked.empty());
}

TEST_F(TagVault, AnswersWithoutTagsWriteNothingAndAreNotAskedAgain) {
  const Result<std::vector<std::string>> answers[] = {
      std::vector<std::string>{}, fail(ErrorKind::internal, "No local model proposes tags")};
  for (const auto& given : answers) {
    add("gggggg", "2026-01-02T09:00:00.000Z", kLong);
    asked.clear();
    answer = given;
    // A new job for each answer, because the previous one has already seen this note and would not
    // ask again.
    TagJob tags = job();
    tag_pass(tags, {.suggest_tags = true});
    tag_pass(tags, {.suggest_tags = true});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(suggested("gggggg").empty());
  }
}

TEST_F(TagVault, RequestsQueuedMeanwhileRunOnePassWithTheNewest) {
  add("hhhhhh", "2026-01-02T09:00:00.000Z", kLong);
  auto [sender, receiver] = make_channel<TagRequest>();
  // The order matters: if the first request ran as a pass of its own, it would mark the note as
  // seen with the setting off, and nothing would be asked. One question shows that only the newest
  // request counted.
  for (bool suggest : {false, false, true}) sender.send({.suggest_tags = suggest});
  // The thread ends once its last sender is gone.
  { auto gone = std::move(sender); }
  tag_suggestion_thread(std::move(receiver), job());
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(suggested("hhhhhh"), (std::vector<std::string>{"ideas", "work"}));
}

TEST(TagVocabulary, MostUsedFirstThenByteOrder) {
  auto note = [](std::vector<std::string> tags) {
    core::NoteRecord r;
    r.note.tags = std::move(tags);
    return std::make_shared<const core::NoteRecord>(std::move(r));
  };
  // "e" is in all four notes, "b" and "c" in three each, "Work" and "work" in one each. Ties go by
  // byte value, so "b" precedes "c" and the capital W precedes the small one. Spellings that
  // differ in case stay separate tags.
  const std::vector<core::NoteRef> notes = {note({"b", "c", "e", "Work"}),
                                            note({"b", "c", "e", "work"}), note({"c", "b", "e"}),
                                            note({"e", "e"})};
  EXPECT_EQ(tag_vocabulary(notes), (std::vector<std::string>{"e", "b", "c", "Work", "work"}));
  EXPECT_TRUE(note_worth_tagging(kLong));
  EXPECT_FALSE(note_worth_tagging("\n " + kLong.substr(0, 39) + " \n"));
  // Forty characters are just enough; the 39 above are not, even with spaces around them.
  EXPECT_TRUE(note_worth_tagging(kLong.substr(0, 40)));
}

}  // namespace
}  // namespace kiv::app
