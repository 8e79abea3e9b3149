// Copying one note over a real vault: the text, its HTML with the images
// embedded, the picture only for notes that are mostly an image, the "@"
// reference and the path.

#include <gtest/gtest.h>

#include <fstream>

#include "kiv-app/app_state.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_copy.h"
#include "kiv-core/attachments.h"
#include "oskel-tooling/png_file.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kiv::app::AppState;

// Fixture that gives a test its own temporary folder with a real vault inside. Members are built
// in declaration order, so the folder comes first, the two environment overrides are in place
// before open_vault runs, and on teardown the folder goes last. Tests create notes with note() and
// hand the record to the copy functions directly, or go through state_selecting() where a function
// works on the open note.
class NoteCopyTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;

  // The file name holds the width alone, so calls with the same width write the same path. Four
  // bytes go to a pixel: png(3, 2) passes 24 bytes of value 90.
  fs::path png(std::uint32_t w, std::uint32_t h) {
    const fs::path path = folder.path() / ("in-" + std::to_string(w) + ".png");
    EXPECT_TRUE(oskel::write_png_file(path, w, h, std::vector<std::uint8_t>(w * h * 4, 90)));
    return path;
  }
  // Images are read back as bytes and passed under their bare file names. A failed creation marks
  // the test as failed and yields an empty record, so the caller never dereferences an error.
  kiv::core::NoteRecord note(std::string body, std::vector<fs::path> images) {
    kiv::core::NewNote input;
    input.body = std::move(body);
    for (const fs::path& image : images)
      input.images.push_back(
          kiv::core::AttachmentBytes{image.filename().string(), kiv::testkit::read_file(image)});
    auto created = kiv::core::create_note(vault, input);
    EXPECT_TRUE(created) << (created ? "" : created.error().message);
    return created ? *created : kiv::core::NoteRecord{};
  }
  // The record must already be in the vault, since its id is selected right after the state is
  // made.
  AppState state_selecting(const kiv::core::NoteRecord& record) {
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    AppState state = kiv::app::make_app_state(std::move(environment));
    kiv::app::select_note(state, record.note.id);
    return state;
  }
};

TEST_F(NoteCopyTest, ThePictureGoesOnlyWithNotesThatAreAnImage) {
  // The bytes are plain text, yet the cases below expect "image/jpeg" for this file, so its
  // content need not decode for it to be embedded.
  const fs::path jpeg = folder.path() / "photo.jpg";
  { std::ofstream(jpeg) << "not really a jpeg"; }
  struct Case {
    std::string body;
    std::vector<fs::path> images;
    std::vector<std::string> embedded;  // media types in the HTML, in order
    bool picture;
  };
  // A lone image is enough for embedded HTML, but the picture also needs a body that says little
  // beyond the image: "Drawing" or a bare file name qualifies, a sentence does not. Two images
  // rule the picture out even with the body "Drawing".
  const Case cases[] = {
      {"Drawing", {png(3, 2)}, {"image/png"}, true},
      {"see shot.PNG \n", {png(3, 2)}, {"image/png"}, true},
      {"A written paragraph.", {png(3, 2)}, {"image/png"}, false},
      {"Drawing", {jpeg, png(3, 2)}, {"image/jpeg", "image/png"}, false},
      {"Plain words", {}, {}, false},
  };
  for (const Case& c : cases) {
    const kiv::core::NoteRecord record = note(c.body, c.images);
    const kiv::app::NoteCopy copy = kiv::app::note_copy_contents(vault.root, record);
    EXPECT_EQ(copy.text, c.body);
    // ASSERT, because the loop below dereferences the HTML.
    ASSERT_EQ(copy.html.has_value(), !c.embedded.empty()) << c.body;
    std::size_t from = 0;
    for (const std::string& type : c.embedded) {
      // Searching on from the last hit checks the order too: the PNG has to follow the JPEG. After
      // a miss the search starts at npos, so later types miss as well.
      from = copy.html->find("<img src=\"data:" + type + ";base64,", from);
      EXPECT_NE(from, std::string::npos) << c.body << " " << type;
    }
    ASSERT_EQ(copy.picture.has_value(), c.picture) << c.body;
    if (copy.picture) {
      EXPECT_EQ(std::pair(copy.picture->width, copy.picture->height), std::pair(3u, 2u));
    }
  }
}

TEST_F(NoteCopyTest, ImagesOutsideTheAttachmentsOrUnreadableAreLeftOut) {
  kiv::core::NoteRecord record = note("Drawing", {png(2, 2)});
  // The two bad paths go in front of the good one: the first climbs out of the vault, the second
  // names no file in the folder.
  record.note.images.insert(record.note.images.begin(), {"../outside.png", "attachments/gone.png"});
  const kiv::app::NoteCopy copy = kiv::app::note_copy_contents(vault.root, record);
  ASSERT_TRUE(copy.html);
  EXPECT_EQ(copy.html->find("<img"), copy.html->rfind("<img"));  // one image only
  // The record lists three images, but the two left out do not count, so the remaining one still
  // makes this a note with a single image.
  EXPECT_TRUE(copy.picture);
}

TEST_F(NoteCopyTest, FormsOfTheSelectedNote) {
  const kiv::core::NoteRecord record = note("Body text", {});
  AppState state = state_selecting(record);
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"at", "@" + record.file_name, "Copied @"},
      {"path", (vault.root / record.file_name).string(), "Copied path"},
      {"text", "Body text", "Copied"},
  };
  for (const auto& [format, text, toast] : cases) {
    // Cleared on each round so that a write from the format before cannot satisfy the checks.
    requests = {};
    kiv::app::copy_selected_note(state, format, requests);
    ASSERT_TRUE(requests.clipboard_write) << format;
    EXPECT_EQ(requests.clipboard_write->text.reveal(), text);
    // The note has no images, so even the "text" format carries no HTML.
    EXPECT_FALSE(requests.clipboard_write->html);
    ASSERT_TRUE(state.toast);
    EXPECT_EQ(state.toast->text, toast);
  }

  state.selected_id.reset();
  // The loop above left a toast behind; without this reset the last check would see that one.
  state.toast.reset();
  requests = {};
  kiv::app::copy_selected_note(state, "text", requests);
  EXPECT_FALSE(requests.clipboard_write);
  EXPECT_FALSE(state.toast);
}

}  // namespace

// Dragging a card carries its note, or the whole selection when the card is
// one of several selected: one text, then each linked file once as a full
// path; a recording goes with it, a link out of the vault does not.
TEST_F(NoteCopyTest, ADraggedCardCarriesItsNoteOrTheWholeSelection) {
  const kiv::core::NoteRecord shot = note("Shot", {png(2, 2)});
  kiv::core::NoteRecord words = note("Words", {});
  // These changes stay in memory and are not saved, so the payload has to come from the records
  // put into state.notes below.
  words.note.images = shot.note.images;  // the same picture, linked twice
  words.note.audio = {"../outside.wav"};
  const kiv::core::NoteRecord other = note("Other", {});
  { std::ofstream(folder.path() / "outside.wav") << "audio"; }
  // The stream creates the file but no folders, so the attachments folder has to exist by now.
  const fs::path voice = vault.root / "attachments" / "voice.m4a";
  { std::ofstream(voice) << "audio"; }
  kiv::core::NoteRecord spoken = note("Spoken", {});
  spoken.note.audio = {"attachments/voice.m4a"};
  AppState state = state_selecting(words);
  // The loaded list is replaced by copies of the records changed above. Their order matters: the
  // erase further down drops the first, "Shot".
  state.notes.clear();
  for (const kiv::core::NoteRecord* record :
       std::initializer_list<const kiv::core::NoteRecord*>{&shot, &words, &other, &spoken})
    state.notes.push_back(std::make_shared<kiv::core::NoteRecord>(*record));
  const auto image = kiv::core::resolve_attachment_path(vault.root, shot.note.images.at(0));
  ASSERT_TRUE(image);

  EXPECT_EQ(kiv::app::note_drag_payload(state, other.note.id), "Other");
  EXPECT_EQ(kiv::app::note_drag_payload(state, shot.note.id), "Shot\n" + image->string());
  EXPECT_EQ(kiv::app::note_drag_payload(state, spoken.note.id), "Spoken\n" + voice.string());

  state.marked_ids = {shot.note.id, words.note.id};
  // Both notes link the image, and it appears once, after the text. "../outside.wav" is missing
  // although that file exists beside the vault.
  EXPECT_EQ(kiv::app::note_drag_payload(state, words.note.id),
            "## Shot\n\nShot\n\n---\n\n## Words\n\nWords\n" + image->string());
  // A card outside the selection drags only itself.
  EXPECT_EQ(kiv::app::note_drag_payload(state, other.note.id), "Other");
  // A selected note that is no longer listed is left out.
  state.notes.erase(state.notes.begin());
  // One of the two marked notes remains, so the headings and the rule go too. The image stays
  // because "Words" links it as well.
  EXPECT_EQ(kiv::app::note_drag_payload(state, words.note.id), "Words\n" + image->string());
  EXPECT_EQ(kiv::app::note_drag_payload(state, "gone"), "");
}
