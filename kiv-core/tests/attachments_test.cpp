/*
 * Checks the way of attachments into and out of a vault: which extensions are accepted, which
 * links resolve to a file, how bytes and files are stored, and which images a note offers. Tests
 * that need files share a fixture with a small vault inside a temporary folder, so that files
 * beside the vault can play the outsiders. Refusals are tested next to close cases that pass, to
 * show which rule decides.
 */
#include "kiv-core/attachments.h"

#include <gtest/gtest.h>

#include <regex>

#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Only the last extension counts, so "archive.tar.gz" is judged by its gz, and a name that is
// nothing but ".png" has none. The audio and image lists are separate: "clip.png" fails as audio.
TEST(AllowedExtension, LowerCasesAndMatchesTheListExactly) {
  struct Case {
    const char* name;
    bool audio;
    const char* extension;  // nullptr: refused
  } cases[] = {
      {"photo.PNG", false, ".png"},       {"a.b.JPEG", false, ".jpeg"},
      {"archive.tar.gz", false, nullptr}, {".png", false, nullptr},
      {"name.", false, nullptr},          {"noext", false, nullptr},
      {"rec.WAV", true, ".wav"},          {"voice.flac", true, nullptr},
      {"clip.png", true, nullptr},        {"x.heic", false, ".heic"},
      {"x.webm", true, ".webm"},          {"x.Tiff", false, ".tiff"},
  };
  for (const auto& c : cases) {
    auto found =
        allowed_extension(c.name, c.audio ? std::span<const std::string_view>(kAudioExtensions)
                                          : std::span<const std::string_view>(kImageExtensions));
    if (c.extension) {
      EXPECT_EQ(found, c.extension) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name;
    }
  }
}

class AttachmentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder attachments2 shares its first letters with attachments; a check that only
    // compares the start of the path would let its files through.
    fs::create_directories(vault() / "attachments" / "inbox");
    fs::create_directories(vault() / "attachments" / "k3x9q2");
    fs::create_directories(vault() / "attachments2");
  }
  fs::path vault() const { return folder.path() / "vault"; }
  TempFolder folder;
};

// What counts is where the path ends up after links and ".." are resolved, not how it is written.
// The file in attachments2 and the one beside the vault do exist, so their refusal comes from
// their place.
TEST_F(AttachmentsTest, ResolvesOnlyRegularFilesInsideAttachments) {
  write_file(vault() / "attachments/k3x9q2/a.png", "png");
  write_file(vault() / "attachments2/b.png", "png");
  write_file(folder.path() / "outside.png", "png");
  // Two opposite links: this one lies inside and leads out, so it is refused; the next lies
  // outside and leads in, so it resolves.
  fs::create_symlink("/etc/passwd", vault() / "attachments/k3x9q2/passwd.png");
  fs::create_symlink(vault() / "attachments/k3x9q2/a.png", vault() / "link.png");
  // The expected path is canonical too, as the temporary folder may itself be reached through a
  // link.
  fs::path canonical_a = fs::canonical(vault() / "attachments/k3x9q2/a.png");
  struct Case {
    std::string link;
    bool resolves;
  } cases[] = {
      {"attachments/k3x9q2/a.png", true},
      {(vault() / "attachments/k3x9q2/a.png").string(), true},
      {"attachments/k3x9q2/../k3x9q2/a.png", true},
      {"attachments2/b.png", false},
      {"attachments/../../outside.png", false},
      {"attachments/k3x9q2/passwd.png", false},
      {"attachments/k3x9q2", false},
      {"attachments/k3x9q2/missing.png", false},
      {"link.png", true},  // the link lies outside, but the file it names inside
  };
  for (const auto& c : cases) {
    auto resolved = resolve_attachment_path(vault(), c.link);
    EXPECT_EQ(resolved.has_value(), c.resolves) << c.link;
    if (resolved) {
      EXPECT_EQ(*resolved, canonical_a);
    }
  }
}

TEST_F(AttachmentsTest, StoresBytesUnderFreshNamesWithinTheLimits) {
  // Digits, a hyphen and six characters, then the extension; nothing of the given name remains but
  // its extension.
  const std::regex name(R"([0-9]+-[0-9a-z]{6}\.(png|wav|webm))");
  // For bytes, a missing or unlisted extension is replaced by a default: "clip" is stored as .png,
  // "voice.flac" as .webm. The audio limit is inclusive, with one byte more refused, while an
  // image of that same size still passes. Empty content is refused.
  struct Case {
    AttachmentBytes source;
    bool audio;
    const char* extension;  // nullptr: refused
  } cases[] = {
      {{"clip", "x"}, false, ".png"},
      {{"rec.WAV", "x"}, true, ".wav"},
      {{"voice.flac", "x"}, true, ".webm"},
      {{"empty.png", ""}, false, nullptr},
      {{"max.wav", std::string(kMaxAudioBytes, 'a')}, true, ".wav"},
      {{"over.wav", std::string(kMaxAudioBytes + 1, 'a')}, true, nullptr},
      {{"big.png", std::string(kMaxAudioBytes + 1, 'a')}, false, ".png"},
  };
  for (const auto& c : cases) {
    auto stored = store_attachment(vault(), "k3x9q2", c.source, c.audio);
    ASSERT_EQ(stored.has_value(), c.extension != nullptr) << c.source.name;
    // Refused cases end here; the checks below need a stored path.
    if (!stored) continue;
    fs::path path(*stored);
    EXPECT_EQ(path.parent_path(), vault() / "attachments" / "k3x9q2");
    EXPECT_TRUE(std::regex_match(path.filename().string(), name)) << *stored;
    EXPECT_EQ(path.extension(), c.extension);
    EXPECT_EQ(read_file(path).size(), c.source.bytes.size());
  }
  // The id becomes a folder name, so upper case and path parts are refused even with good content.
  EXPECT_FALSE(store_attachment(vault(), "K3X9Q2", AttachmentBytes{"a.png", "x"}, false));
  EXPECT_FALSE(store_attachment(vault(), "../../x", AttachmentBytes{"a.png", "x"}, false));
}

TEST_F(AttachmentsTest, MovesInboxFilesCopiesOthersAndRefusesOutsiders) {
  write_file(vault() / "attachments/inbox/shot.PNG", "inbox");
  write_file(vault() / "attachments/k3x9q2/old.png", "other note");
  write_file(vault() / "attachments/inbox/notes.txt", "text");
  write_file(folder.path() / "a.png", "outside");

  // A file from the inbox is moved: the old path must be gone afterwards, and the extension is
  // lower-cased on the way.
  auto moved = store_attachment(vault(), "abcdef",
                                AttachmentFile{vault() / "attachments/inbox/shot.PNG"}, false);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->ends_with(".png"));
  EXPECT_EQ(read_file(*moved), "inbox");
  EXPECT_FALSE(fs::exists(vault() / "attachments/inbox/shot.PNG"));

  // A file in another note's folder is copied, so that note keeps its image.
  auto copied = store_attachment(vault(), "abcdef",
                                 AttachmentFile{vault() / "attachments/k3x9q2/old.png"}, false);
  ASSERT_TRUE(copied);
  EXPECT_EQ(read_file(*copied), "other note");
  EXPECT_TRUE(fs::exists(vault() / "attachments/k3x9q2/old.png"));

  // Two refusals for different reasons: this file is in the right place but has the wrong
  // extension, and files get no default as bytes do. The next has a good extension but lies
  // outside the vault, and must be left where it is.
  EXPECT_FALSE(store_attachment(vault(), "abcdef",
                                AttachmentFile{vault() / "attachments/inbox/notes.txt"}, false));
  EXPECT_FALSE(store_attachment(vault(), "abcdef", AttachmentFile{folder.path() / "a.png"}, false));
  EXPECT_TRUE(fs::exists(folder.path() / "a.png"));
}

TEST_F(AttachmentsTest, ListsImagesThatStillNeedTheirText) {
  write_file(vault() / "attachments/k3x9q2/a.png", "a");
  write_file(vault() / "attachments/k3x9q2/b.png", "b");
  NoteRecord record;
  // Of five entries only b.png is pending: a.png has its text, /etc/hostname lies outside, one
  // file is missing and one entry is empty.
  record.note.images = {(vault() / "attachments/k3x9q2/a.png").string(), "attachments/k3x9q2/b.png",
                        "/etc/hostname", "attachments/k3x9q2/missing.png", ""};
  // The key is the bare file name, and it must match although the image is listed by its full
  // path.
  record.note.image_text["a.png"] = "read already";
  auto pending = images_without_text(vault(), record);
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].first, "b.png");
  EXPECT_EQ(pending[0].second, fs::canonical(vault() / "attachments/k3x9q2/b.png"));
}

TEST_F(AttachmentsTest, NoteImageIsTheFirstImageOnly) {
  write_file(vault() / "attachments/k3x9q2/a.png", "a");
  fs::create_symlink(vault() / "attachments/k3x9q2/a.png", vault() / "attachments/k3x9q2/l.png");
  NoteRecord record;
  record.note.id = "k3x9q2";
  // A note without images has none to offer.
  EXPECT_FALSE(note_image_attachment(vault(), record));
  // Each of these fails to resolve. The valid second image must not step in for it, so the result
  // stays empty.
  for (const char* first : {"attachments/../attachments2/b.png", "/etc/hostname",
                            "attachments/k3x9q2", "attachments/k3x9q2/missing.png"}) {
    record.note.images = {first, "attachments/k3x9q2/a.png"};  // the second would resolve
    EXPECT_FALSE(note_image_attachment(vault(), record)) << first;
  }
  record.note.images = {"attachments/k3x9q2/l.png"};
  const auto found = note_image_attachment(vault(), record);
  ASSERT_TRUE(found);
  // The pair holds the note's id and the real file, not the link l.png the note names.
  EXPECT_EQ(found->first, "k3x9q2");
  EXPECT_EQ(found->second, fs::canonical(vault() / "attachments/k3x9q2/a.png"));
}

}  // namespace
}  // namespace kiv::core
