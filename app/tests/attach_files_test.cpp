// Files reaching the main window: dropped on the list, a note, the open
// note's card or the composer, handed over from outside, pasted into the
// composer or chosen through its attach menu; over a real vault folder.

#include "kiv-app/attach_files.h"

#include <sys/stat.h>

#include <gmock/gmock.h>

#include "built_rows.h"
#include "kiv-app/composer_input.h"
#include "kiv-app/incoming_content.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/toasts.h"
#include "kiv-core/vault_updates.h"
#include "oskel/edit_binding.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kiv::app::AppState;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The explicit length makes the string from exactly eight bytes before the tail is added. The tail
// is no picture data, so tests that use this rely on the format being told from the leading bytes
// alone.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif";

// The members are built in the order they stand, and each leans on those above: the folder gives
// the environment values their paths, the vault is opened inside the folder, and the state is made
// last from the vault. Moving one up would use a member that is not built yet.
class AttachFilesTest : public ::testing::Test {
 protected:
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv runtime{"XDG_RUNTIME_DIR", (folder.path() / "run").c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;
  AppState state = make_state();

  // Runs as the initializer of the last member. The run folder is created first because
  // XDG_RUNTIME_DIR already points at it, and pasted pictures are later expected below it. The
  // vault is assigned rather than moved, so the fixture can still read the disk through its own.
  AppState make_state() {
    fs::create_directories(folder.path() / "run");
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    return kiv::app::make_app_state(std::move(environment));
  }

  // Writes the note through the core library, behind the window state's back, so the state only
  // learns of it through the reload. A failed creation is recorded and gives an empty id instead
  // of ending the test here.
  std::string add(std::string body) {
    kiv::core::NewNote note;
    note.body = std::move(body);
    auto created = kiv::core::create_note(vault, note);
    EXPECT_TRUE(created);
    kiv::app::reload_notes(state);
    return created ? created->note.id : "";
  }

  // What the disk holds once the handlers' writes are in.
  kiv::core::NoteRecord on_disk(const std::string& id) {
    // Handlers leave their writes to the save thread; reading before those are finished could
    // return the old text. The id must name a stored note.
    kiv::app::finish_note_writes(state);
    return *kiv::core::find_note(vault, id);
  }

  // These files lie beside the vault, not in it, because files from the vault's own attachments
  // folder are treated differently. The default bytes are no picture, so pass kPng where a picture
  // is wanted.
  fs::path file(const std::string& name, const std::string& bytes = "bytes") {
    return folder.write("outside/" + name, bytes);
  }

  // The target is "composer", "list", "well" for the open note's card, or else the id of a note.
  void attach(std::string_view target, std::vector<fs::path> paths) {
    kiv::app::attach_files(state, target, paths, requests);
  }

  // No toast reads as an empty string, so a test can compare the text without looking for a toast
  // first.
  std::string toast() const { return state.toast ? state.toast->text : ""; }
};

// Four things are dropped at once and each goes its own way: the picture joins the composer's
// images, the two PDFs become lines of text, and the folder is passed over without spoiling the
// rest.
TEST_F(AttachFilesTest, TheComposerKeepsImagesAndGetsLinksOnANewLine) {
  const fs::path image = file("shot.png", kPng);
  const fs::path pdf = file("a.pdf");
  // Spaces and brackets in a name must reach the text as they are, with no escaping or quoting.
  const fs::path spaced = file("b [x].pdf");
  fs::create_directories(folder.path() / "outside" / "folder");
  state.composer.text = "note";
  // Set by hand as a hover would leave it, to show that the drop itself clears the highlight.
  state.drop_target = "composer";
  attach("composer", {image, pdf, folder.path() / "outside" / "folder", spaced});
  EXPECT_FALSE(state.drop_target);
  EXPECT_THAT(state.composer_images, ElementsAre(image.string()));
  // Each linked file is its full path, one to a line.
  EXPECT_EQ(state.composer.text, "note\n" + pdf.string() + "\n" + spaced.string());
  // Only linked files are counted: two PDFs, not the picture or the folder. With a single link the
  // toast gives the file's name instead, as below.
  EXPECT_EQ(toast(), "Linked 2 files");

  // Ending on a line break: no second one.
  state.composer.text = "two\n";
  attach("composer", {pdf});
  EXPECT_EQ(state.composer.text, "two\n" + pdf.string());
  EXPECT_EQ(toast(), "Linked a.pdf");
}

// Each drop here mixes something that must be turned away with something that may be taken, or
// holds a folder alone. The composer starts with text so that an unwanted change to it would show.
TEST_F(AttachFilesTest, RecordingsFoldersNoteFilesAndAttachmentsAreNotAttached) {
  state.composer.text = "keep";
  // A recording ends the drop (no speech service here, so nothing starts).
  attach("composer", {file("talk.WAV"), file("shot.png", kPng)});
  // The picture that came with the recording is left out too. The upper-case ending also shows
  // that the case of an extension does not matter.
  EXPECT_TRUE(state.composer_images.empty());

  fs::create_directories(folder.path() / "outside" / "only");
  attach("composer", {folder.path() / "outside" / "only"});
  EXPECT_EQ(toast(), "Kiv can't take folders");

  // Clears the folder message, so that the toast checked below can only come from the next drop.
  state.toast.reset();
  const fs::path stored = folder.write("vault/attachments/abc123-1.png", kPng);
  // Of these three only the last is linked: the first already belongs to the vault and the second
  // is a note file. A leading dot does not keep a file out.
  attach("composer", {stored, file("read.md", "# hi"), file(".hidden")});
  EXPECT_TRUE(state.composer_images.empty());
  EXPECT_EQ(state.composer.text, "keep\n" + (folder.path() / "outside" / ".hidden").string());
  EXPECT_EQ(toast(), "Linked .hidden");
}

// One drop makes one note, however many files it holds: the picture becomes its image and the PDF
// its text. The path that does not exist is skipped and does not stop the other two.
TEST_F(AttachFilesTest, TheListAndOutsideContentMakeANewNote) {
  const fs::path image = file("p.png", kPng);
  const fs::path pdf = file("doc.pdf");
  attach("list", {image, folder.path() / "outside" / "nothere.png", pdf});
  kiv::app::finish_note_writes(state);  // the images are stored on the save thread
  ASSERT_EQ(state.notes.size(), 1u);
  // A copy of the record, so the checks do not depend on the list staying as it is.
  const kiv::core::NoteRecord made = *state.notes.front();
  EXPECT_EQ(made.body, pdf.string());
  ASSERT_EQ(made.note.images.size(), 1u);
  EXPECT_EQ(toast(), "Added");

  // Handed over from outside: "add" links a note file instead of opening it.
  const fs::path plan = file("plan.md", "# plan");
  kiv::app::on_incoming_content(state, kiv::shell::IncomingFiles{{plan}, true}, requests);
  ASSERT_EQ(state.notes.size(), 2u);
  // Looks through the whole list, as the place of the new note in it is not what is tested.
  bool linked = false;
  for (const auto& note : state.notes) linked = linked || note->body == plan.string();
  EXPECT_TRUE(linked);

  // Nothing readable: no empty note.
  attach("list", {folder.path() / "outside" / "never.png"});
  EXPECT_EQ(state.notes.size(), 2u);
  EXPECT_EQ(toast(), "That did not work. Nothing changed.");
}

// A drop on a row changes a note that need not be open. The image is stored and the other file is
// linked on a new line after the text; the toast speaks of the link.
TEST_F(AttachFilesTest, ANoteRowGetsImagesWithUndoAndLinksAtTheEndOfItsText) {
  const std::string id = add("first line");
  attach(id, {file("a.png", kPng), file("spec sheet.pdf")});
  const kiv::core::NoteRecord changed = on_disk(id);
  EXPECT_EQ(changed.note.images.size(), 1u);
  EXPECT_EQ(changed.body, "first line\n" + (folder.path() / "outside" / "spec sheet.pdf").string());
  EXPECT_EQ(toast(), "Linked spec sheet.pdf");

  // Undo is itself a change to the note, so its write must be finished as well before the disk is
  // read.
  kiv::app::undo_last(state, requests);
  kiv::app::finish_note_writes(state);
  EXPECT_TRUE(on_disk(id).note.images.empty());

  // An id that no note has changes nothing and gives the general failure message.
  attach("zzzzzz", {file("x.pdf")});
  EXPECT_EQ(toast(), "That did not work. Nothing changed.");
}

// The editor is filled by hand with the same text as the stored note. The saved body has to match
// it, as it stands for what was last written to disk.
TEST_F(AttachFilesTest, TheOpenNotesCardLinksAtTheCaretAndSavesAtOnce) {
  const std::string id = add("see here");
  state.selected_id = id;
  state.note_editor = oskel::edit_model_from_str("see here");
  state.saved_body = "see here";  // as opening the note leaves it
  // Equal ends make a bare caret after "see". The link is set off by one added space before it,
  // while the space already in the text follows it: "see" + " " + link + " here".
  oskel::edit_set_selection(state.note_editor, 3, 3);
  attach("well", {file("x.pdf")});
  const std::string link = (folder.path() / "outside" / "x.pdf").string();
  EXPECT_EQ(on_disk(id).body, "see " + link + " here");

  // A row drop on the open note goes to the end, on a new line.
  attach(id, {file("y.pdf")});
  // The first link is still there, so the second drop built on the current text and did not bring
  // back the older one.
  EXPECT_EQ(on_disk(id).body,
            "see " + link + " here\n" + (folder.path() / "outside" / "y.pdf").string());
}

// For "/" the file name is empty, and for a path that ends in ".." it is "..", so neither gives a
// name to store an image under. The third path has a name but no file behind it.
TEST_F(AttachFilesTest, ReadImageItemNeedsANameAndAReadableFile) {
  EXPECT_FALSE(kiv::app::read_image_item("/"));
  EXPECT_FALSE(kiv::app::read_image_item(folder.path() / "outside" / ".."));
  EXPECT_FALSE(kiv::app::read_image_item(folder.path() / "missing.png"));
  auto item = kiv::app::read_image_item(file("ok.png", kPng));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name, "ok.png");
  EXPECT_EQ(item->bytes, kPng);
}

// One line that does not fit rejects the whole text, giving an empty list. Line ends may be LF or
// CRLF, a last line break adds no path, and a line starting with "#" is skipped. In a URI "%20"
// becomes a space, "localhost" counts as this machine, and another host or an encoded zero byte is
// refused.
TEST(PastedFilePaths, OnlyTextsThatAreAllPathsOrLocalFileUris) {
  const struct {
    std::string text;
    std::vector<fs::path> paths;
  } cases[] = {
      {"/a/b.png\n/c d.jpg\n", {"/a/b.png", "/c d.jpg"}},
      {"# copied\r\nfile:///x%20y.png\r\nfile://localhost/z.gif", {"/x y.png", "/z.gif"}},
      {"see /a/b.png", {}},
      {"file://other/z.png", {}},
      {"file:///nul%00.png", {}},
      {"hello", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::app::pasted_file_paths(c.text), c.paths) << c.text;
}

// The result of take_composer_paste tells the text box what to do: true means the paste is used
// up, false means the box goes on with its own paste.
TEST_F(AttachFilesTest, PastedImageFilesWaitInTheComposer) {
  using kiv::app::ComposerPaste;
  const fs::path image = file("p.png", kPng);
  EXPECT_TRUE(kiv::app::take_composer_paste(state, ComposerPaste{"", {image}, std::nullopt}));
  // With text as well, the text box still pastes the text.
  EXPECT_FALSE(kiv::app::take_composer_paste(state, ComposerPaste{"p.png", {image}, std::nullopt}));
  // Both calls added the picture, also the one that returned false, and the same path may stand in
  // the list twice.
  EXPECT_THAT(state.composer_images, ElementsAre(image.string(), image.string()));

  state.composer_images.clear();
  const fs::path stored = folder.write("vault/attachments/abc123-1.png", kPng);
  // A picture from the vault's attachments and a PDF are both of no use here. Unlike a drop, a
  // paste makes no link of the PDF in this handler; it is left to the text box.
  EXPECT_FALSE(kiv::app::take_composer_paste(
      state, ComposerPaste{"", {stored, file("notes.pdf")}, std::nullopt}));
  // While a section is being renamed the paste is not the composer's, even with a usable file and
  // picture data in hand. The check below covers this call and the one before.
  state.renaming_section = "Work";
  EXPECT_FALSE(kiv::app::take_composer_paste(state, ComposerPaste{"", {image}, kPng}));
  EXPECT_TRUE(state.composer_images.empty());
}

TEST_F(AttachFilesTest, PastedImageDataGoesToAPrivateFolderNamedByItsFormat) {
  using kiv::app::ComposerPaste;
  // Someone else's planted folder under the old shared name is never used.
  fs::create_directories(folder.path() / "run" / "kiv-paste");
  // With neither text nor files, the raw bytes are written to a file and its path joins the
  // composer's images, so later steps see the same thing as for a pasted file.
  EXPECT_TRUE(kiv::app::take_composer_paste(state, ComposerPaste{"", {}, kPng}));
  ASSERT_EQ(state.composer_images.size(), 1u);
  const fs::path png(state.composer_images[0]);
  // The path has the form run/kiv-paste-…/pasted-….png: a folder of its own directly below the
  // runtime folder, with the picture in it.
  EXPECT_EQ(png.parent_path().parent_path(), folder.path() / "run");
  EXPECT_THAT(png.parent_path().filename().string(), ::testing::StartsWith("kiv-paste-"));
  EXPECT_THAT(png.filename().string(), ::testing::MatchesRegex("pasted-[0-9a-z]{6}\\.png"));
  struct stat info {};
  ASSERT_EQ(::stat(png.parent_path().c_str(), &info), 0);
  // The mask leaves out the file type bits that st_mode also holds. What remains lets only the
  // owner enter the folder and, below, only the owner read and write the file.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(png.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto jpeg = kiv::app::save_pasted_image(state, kJpeg);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->extension(), ".jpg");
  // A second paste into the same state reuses the folder made by the first, and the extension
  // follows the bytes. Bytes of no known picture format give no path at all.
  EXPECT_EQ(jpeg->parent_path(), png.parent_path());
  EXPECT_FALSE(kiv::app::save_pasted_image(state, "not a picture"));

  // Nothing usable: the text box pastes as usual.
  EXPECT_FALSE(kiv::app::take_composer_paste(state, ComposerPaste{"", {}, "garbage"}));
}

// Handlers open nothing themselves; they add to the window requests, so the menu and the dialog
// can be checked here without a window.
TEST_F(AttachFilesTest, TheAttachMenuOffersPhotoAndDraw) {
  kiv::app::open_attach_menu(state, requests);
  ASSERT_EQ(requests.popup_menus.size(), 1u);
  const oskel::PopupMenuRequest& menu = **requests.popup_menus.front();
  EXPECT_EQ(std::get<std::string>(menu.anchor), "attach");
  std::vector<std::string> items;
  for (const auto& entry : menu.menu.items) {
    // std::get throws for any other kind of entry, so a separator in this menu would fail the test
    // instead of being passed over.
    const auto& item = std::get<oskel::PopupMenuItem::Item>(entry.value);
    items.push_back(item.id + ":" + item.title);
  }
  // The string table names the photo entry "Images".
  EXPECT_THAT(items, ElementsAre("photo:Images", "draw:Draw"));

  kiv::app::on_attach_chosen(state, "photo", requests);
  ASSERT_EQ(requests.file_dialogs.size(), 1u);
  const oskel::FileDialogCall& dialog = **requests.file_dialogs.front();
  EXPECT_EQ(dialog.request.title, "Images");
  ASSERT_EQ(dialog.request.filters.size(), 1u);
  EXPECT_EQ(dialog.request.filters[0].name, "Images");
  // An id the menu does not offer must add no second dialog.
  kiv::app::on_attach_chosen(state, "other", requests);
  EXPECT_EQ(requests.file_dialogs.size(), 1u);
}

// Searches depth first, an element before its children, and returns the first match or null. The
// pointer leads into the given tree, which must outlive it.
const oskel::Element* find_key(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_key(child, key)) return found;
  return nullptr;
}

// Builds the real view and calls the handlers found in it, so the test covers the wiring from
// element to attach code and not just the attach code.
TEST_F(AttachFilesTest, TheWindowsDropTargetsAndTheComposersPasteHookAttach) {
  const std::string id = add("row note");
  oskel::Cx cx;
  // The rows have to be in the tree as well, since the drop target of one note's row is looked up
  // by key below.
  const oskel::Element root = kiv::testing::with_rows_built(
      kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light));
  kiv::app::finish_note_writes(state);
  oskel::HandlerContext context;
  context.requests = &requests;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state);
  access.context = &context;
  // The written return type matters: without it the lambda would return a copy of the drop target.
  // The reference points into the tree above.
  auto target = [&](std::string_view key) -> const oskel::DropTarget& {
    const oskel::Element* element = find_key(root, key);
    EXPECT_TRUE(element && element->props && element->props->drop_target) << key;
    return *element->props->drop_target;
  };

  const fs::path image = file("p.png", kPng);
  const fs::path stored = folder.write("vault/attachments/abc123-1.png", kPng);
  const oskel::DropTarget& composer = target("composer-card");
  EXPECT_TRUE(composer.accepts(image.string()));
  // The target already refuses a vault attachment while it is dragged over, the same rule the
  // attach code keeps on its own.
  EXPECT_FALSE(composer.accepts(stored.string()));
  // Hovering sets the mark that the drop below must clear again.
  composer.on_drop_hover(access, context, true);
  EXPECT_EQ(state.drop_target, "composer");
  composer.on_drop_files(access, context, {image.string()});
  EXPECT_FALSE(state.drop_target);
  EXPECT_THAT(state.composer_images, ElementsAre(image.string()));

  target("kiv-" + id).on_drop_files(access, context, {file("r.pdf").string()});
  EXPECT_THAT(on_disk(id).body, HasSubstr("r.pdf"));
  target("list").on_drop_files(access, context, {file("new.pdf").string()});
  // The note added at the start and the one made by this drop; the drop on the row before it only
  // changed a note.
  EXPECT_EQ(state.notes.size(), 2u);

  const oskel::Element* box = find_key(root, "composer");
  ASSERT_TRUE(box && box->edit_binding && box->edit_binding->on_paste);
  const std::string text = image.string();
  oskel::PastedContent pasted;
  pasted.text = text;
  // The copied text is the path of a picture, so the picture is added to the one already waiting.
  // The result is still false because there is text, which the box pastes as usual.
  EXPECT_FALSE(box->edit_binding->on_paste(access, context, pasted));
  EXPECT_EQ(state.composer_images.size(), 2u);
}

}  // namespace
