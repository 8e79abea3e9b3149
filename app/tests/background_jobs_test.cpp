// The main window's background work as the program runs it: thumbnails
// from the "kiv-thumbs" thread, summaries of long notes and voice notes made
// from audio files, against a loopback model provider.

#include <gmock/gmock.h>

#include <fstream>
#include <tuple>

#include "app-jobs/playback.h"
#include "json/json.h"
#include "kiv-app/background_notes.h"
#include "kiv-app/card_drop.h"
#include "kiv-app/image_strip.h"
#include "kiv-app/inbox_keys.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/memo_link_bubble.h"
#include "kiv-app/note_actions.h"
#include "kiv-app/note_card_thumbnail.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/recordings_view.h"
#include "kiv-app/selection_menu.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-app/toasts.h"
#include "kiv-core/trash.h"
#include "kiv-core/vault_updates.h"
#include "kiv-speech/local/speech_service.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-layout/layout_style.h"
#include "oskel-tooling/png_file.h"
#include "testkit/http_server.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A main window's state inside its frames, so that closures posted by the
// worker threads run against it as they do in the program.
class BackgroundJobs : public ::testing::Test {
 protected:
  // Only the vault is opened here; the state is made later by start(), so a test can first put
  // notes and files on the disk.
  void SetUp() override {
    auto opened = core::open_vault(folder.path() / "vault");
    ASSERT_TRUE(opened);
    vault = *opened;
  }

  // The state over the vault; with services when `speech` is given.
  void start(std::optional<speech::SpeechService> speech = std::nullopt) {
    // Call this after the notes a test needs are written, since the state takes its list from the
    // vault when it is made. The app handle put in here is the one that pump_until empties, which
    // is how answers from worker threads get back to the state.
    AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    environment.app = app;
    environment.settings.cleanup_provider = "openai";
    environment.settings.transcribe_provider = "openai";
    // With cleaning on, a transcript could need a second model call. Off, a transcription is one
    // request and the note's text equals the transcript.
    environment.settings.clean_transcripts = false;
    environment.settings.locale = "en";
    if (speech) {
      // Without a speech service the services stay unset, which is enough for thumbnails, views
      // and playback.
      environment.services.emplace();
      environment.services->speech = std::move(speech);
    }
    frames = oskel::make_runtime_frames<AppState>("Inter", make_app_state(std::move(environment)),
                                                  &main_window_view);
  }
  // Only valid after start(); until then there are no frames to take the state from.
  AppState& state() { return frames->state(); }

  // Runs posted closures until `done` holds (a guard of two minutes keeps a
  // hang from blocking the suite; it is no time limit on the work).
  bool pump_until(const std::function<bool()>& done) {
    // The steady clock keeps a change of the system time from cutting the guard short or
    // stretching it.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done() && std::chrono::steady_clock::now() < guard) {
      // Takes everything posted so far and runs it on the test's own thread, so the state is not
      // touched by two threads at once. The sleep comes only when nothing was waiting.
      auto closures = app->take_closures();
      for (auto& closure : closures) closure(*frames, requests);
      if (closures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The condition is asked once more after the loop, so it must stay true once it has been true.
    // A condition that reports an event only once has to remember it, as the playback test does.
    return done();
  }

  // Four bytes for each pixel, all of the same value: 400 by 200 takes 320,000 bytes. The picture
  // lies in the vault's attachments folder, so a note can name it as "attachments/" and the name.
  fs::path write_png(const std::string& name, std::uint32_t w, std::uint32_t h) {
    const fs::path path = vault.root / "attachments" / name;
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(oskel::write_png_file(path, w, h, std::vector<std::uint8_t>(w * h * 4, 90)));
    return path;
  }

  // Writes straight to the vault, so a state that is already running does not know the note before
  // it reloads. Images take a second save, because the note is created from its text alone.
  std::string add(const std::string& body, std::vector<std::string> images = {}) {
    auto created = core::create_text_note(vault, body, "");
    EXPECT_TRUE(created);
    if (!images.empty()) {
      created->note.images = std::move(images);
      EXPECT_TRUE(core::save_note(vault, *created));
    }
    return created->note.id;
  }

  // Lists the vault afresh each time, past the state. A failed listing and an unknown id both give
  // no value.
  std::optional<core::NoteRecord> note_of_disk(const std::string& id) {
    auto listed = core::vault_list_notes(vault);
    if (!listed) return std::nullopt;
    for (const core::NoteRef& n : *listed)
      if (n && n->note.id == id) return *n;
    return std::nullopt;
  }

  // Looks in the state's list, not on the disk, and gives null for an unknown id. Ask again after
  // anything that may change the list instead of keeping the pointer.
  const core::NoteRecord* note(const std::string& id) {
    for (const core::NoteRef& n : state().notes)
      if (n && n->note.id == id) return n.get();
    return nullptr;
  }

  // A speech service whose providers all live at the loopback server, with
  // an OpenAI key in a key file.
  speech::SpeechService loopback_speech(const testkit::HttpServer& server) {
    // The address for "/" ends in a slash; without it, it is the bare origin that stands in for a
    // provider's host.
    std::string origin = server.url("/");
    origin.pop_back();
    speech::SpeechServiceConfig config;
    config.companion_folder = folder.path() / "bin";
    config.models_folder = folder.path() / "models";
    config.config_folder = folder.path() / "speech";
    config.temporary_folder = folder.path() / "speech";
    config.credentials = speech::default_credential_store(config.config_folder);
    config.credentials.mode = speech::StoreMode::NoSecureStore;
    config.gateway_models_address = server.url("/v1/models");
    speech::ProviderHosts hosts;
    // Goes through the full default list, so each provider named there is sent to the loopback
    // server whichever one a test's settings pick.
    for (const auto& [id, host] : speech::default_provider_hosts()) hosts[id] = origin;
    config.provider_hosts = hosts;
    // The folder must be there first: an output stream creates a file but no folders, and would
    // fail without a word.
    fs::create_directories(config.config_folder / "keys");
    std::ofstream(config.config_folder / "keys" / "openai") << "KIVSEAL1\nsk-test-1234";
    return speech::new_speech_service(config);
  }

  // Destroyed in reverse order, so the state goes before the app handle and the folder it works
  // with. TMPDIR points at the folder too, which lets a test look for temporary files a job left
  // behind.
  testkit::TempFolder folder;
  testkit::ScopedEnv config_home{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
  testkit::ScopedEnv tmpdir{"TMPDIR", folder.path().c_str()};
  core::Vault vault;
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::RuntimeFrames<AppState>> frames;
  oskel::WindowRequests requests;
};

// Each ask returns at once, with nothing until the thread has answered. The answer arrives as a
// posted closure, so it cannot show up before pump_until runs.
TEST_F(BackgroundJobs, ThumbnailsArriveFromTheThreadAtTwiceTheirSize) {
  const fs::path wide = write_png("wide.png", 400, 200);
  // The name says picture but the content does not, so this file gets as far as the thread and
  // fails there.
  folder.write("vault/attachments/text.png", "not a picture");
  const fs::path broken = vault.root / "attachments" / "text.png";
  start();
  ASSERT_TRUE(state().image_pool);

  // The first asks go to the thread; asking again meanwhile sends nothing.
  EXPECT_FALSE(note_thumbnail(state(), wide, 28));
  // The same file written with an extra "." in its path; the two spellings must count as one ask.
  EXPECT_FALSE(note_thumbnail(state(), wide.parent_path() / "." / "wide.png", 28));
  EXPECT_FALSE(note_thumbnail(state(), broken, 28));
  int answers = 0;
  ASSERT_TRUE(pump_until([&] {
    // Counted anew in each round, so both answers have to hold in the same round, in whichever
    // order they arrive.
    answers = 0;
    if (note_thumbnail(state(), wide, 28)) ++answers;
    if (thumbnail_failed(state(), broken)) ++answers;
    return answers == 2;
  }));
  auto image = note_thumbnail(state(), wide, 28);
  ASSERT_TRUE(image);
  // Having the image does not mean its pixels are ready; wait for them before the size is read.
  ASSERT_TRUE((*image)->wait());
  // Shorter side at twice the asked size.
  EXPECT_EQ(thumbnail_pixel_size(*image), (std::pair<std::uint32_t, std::uint32_t>{112, 56}));
  // A file that failed is not asked for again, at any size.
  EXPECT_FALSE(note_thumbnail(state(), broken, 56));
  // The failure belongs to the file, not to the size: it failed at 28 and was then refused at 56.
  EXPECT_TRUE(thumbnail_failed(state(), broken));
}

// Thumbnails are put into the cache by hand here, one pixel each, so the test is about what a
// reload keeps and needs no answer from the thread.
TEST_F(BackgroundJobs, TheNoteListKeepsOnlyThumbnailsItStillShowsAndSiteIcons) {
  const fs::path kept = write_png("kept.png", 10, 10);
  const fs::path dropped = write_png("dropped.png", 10, 10);
  const std::string keeper = add("with a picture", {"attachments/kept.png"});
  const std::string loser = add("another", {"attachments/dropped.png"});
  start();
  const fs::path icon = favicon_folder() / "example.com.ico";
  for (const fs::path& path : {kept, dropped, icon, fs::path(kDockIconPath)})
    apply_thumbnail(state(), {path, 14}, {1, 1, {1, 2, 3, 4}});
  // Two note pictures, one site icon and the dock icon, each under its own path even though their
  // pixels are the same.
  ASSERT_EQ(state().thumbnails->cache.size(), 4u);
  // Equal pixels of equal size are one image, whatever file they came from.
  EXPECT_EQ(*note_thumbnail(state(), kept, 14), *note_thumbnail(state(), icon, 14));

  // The selected note goes; its pending edit mark goes with it.
  state().selected_id = loser;
  state().dirty_since = std::chrono::steady_clock::now();
  // The note is trashed in the vault directly, so the state still lists and selects it until the
  // reload finds it gone.
  ASSERT_TRUE(core::trash_note(vault, *note(loser)));
  reload_notes(state());
  EXPECT_FALSE(state().selected_id);
  EXPECT_FALSE(state().dirty_since);
  EXPECT_TRUE(note(keeper));
  // From four to three: the picture of the trashed note goes. The site icon and the dock icon
  // belong to no note, so being shown by none is no reason to drop them.
  EXPECT_EQ(state().thumbnails->cache.size(), 3u);
  EXPECT_TRUE(note_thumbnail(state(), kept, 14));
  EXPECT_FALSE(note_thumbnail(state(), dropped, 14));
  EXPECT_TRUE(note_thumbnail(state(), icon, 14));
  EXPECT_TRUE(note_thumbnail(state(), kDockIconPath, 14));
}

// A note saved with an attached picture that its own text also shows, read
// back from the vault while the program runs in another folder: the picture
// is one tile. Taking the attachment entry as a path from the program's own
// folder would not find it, and the strip would show it twice.
TEST_F(BackgroundJobs, AnAttachedPictureItsTextAlsoShowsIsOneTile) {
  write_png("shot.png", 4, 4);
  const std::string id = add("Look: ![shot](attachments/shot.png)", {"attachments/shot.png"});
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::create_directories(elsewhere);
  // The old folder is read by the member's initializer, which runs before the constructor's body
  // changes it. The destructor puts it back also when an ASSERT leaves the test early; otherwise
  // later tests would run inside a removed folder.
  struct InFolder {
    fs::path was = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(was); }
  } in_folder(elsewhere);
  const auto record = note_of_disk(id);
  ASSERT_TRUE(record);
  // The entry is kept as it was written, relative to the vault, and only resolved when it is used.
  EXPECT_EQ(record->note.images, std::vector<std::string>{"attachments/shot.png"});
  // The attachment is the one tile, and the text adds none: its picture resolves to the same file
  // and is left out of the inline paths.
  EXPECT_EQ(resolved_strip_images(vault, record->note).size(), 1u);
  EXPECT_THAT(inline_image_paths(vault, *record), ::testing::IsEmpty());
}

// Besides real image links, a plain link to a picture file counts too. Web addresses, missing
// files and files that are no pictures give nothing, and a picture named twice is listed once.
TEST_F(BackgroundJobs, InlineImagesAreLocalImageFilesOnceEach) {
  // The "~" in one of the cases is resolved through HOME, so it has to lead into the test's
  // folder.
  testkit::ScopedEnv home{"HOME", folder.path().c_str()};
  write_png("own.png", 4, 4);
  write_png("a b.png", 4, 4);
  fs::create_directories(folder.path() / "pics");
  ASSERT_TRUE(oskel::write_png_file(folder.path() / "pics" / "home.png", 2, 2,
                                    std::vector<std::uint8_t>(16, 1)));
  folder.write("vault/notes.txt", "text");
  // The paths that come back have symbolic links resolved. Without the same step here the
  // comparison would fail wherever the temporary folder is reached through one.
  const fs::path attachments = fs::canonical(vault.root / "attachments");
  struct Case {
    std::string body;
    std::vector<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {"![web](https://example.com/a.png)", {}},
      {"[spaced](file://" + attachments.string() + "/a%20b.png)", {attachments / "a b.png"}},
      {"![relative](attachments/a%20b.png)", {attachments / "a b.png"}},
      {"![home](~/pics/home.png)", {fs::canonical(folder.path() / "pics" / "home.png")}},
      {"![own](attachments/own.png) ![twice](attachments/a%20b.png) "
       "![again](attachments/a%20b.png)",
       {attachments / "a b.png"}},
      {"[text](notes.txt) ![missing](attachments/none.png)", {}},
  };
  for (const Case& c : cases) {
    core::NoteRecord record;
    record.body = c.body;
    // Each case has this attachment, but it matters only where the text shows it as well: there it
    // must be left out, as the strip already has it.
    record.note.images = {"attachments/own.png"};
    EXPECT_EQ(inline_image_paths(vault, record), c.expected) << c.body;
  }
}

const oskel::Element* find_key(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_key(child, key)) return found;
  return nullptr;
}

// An element that has text of its own ends the search, even when that text is empty. Among
// children, empty answers are passed over until one has something to say.
std::string text_of(const oskel::Element& element) {
  if (element.text) return element.text->text;
  for (const oskel::Element& child : element.children)
    if (auto text = text_of(child); !text.empty()) return text;
  return "";
}

// The name of the first icon in the element's subtree.
std::string icon_of(const oskel::Element& element) {
  if (element.extras && element.extras->icon && element.extras->icon->icon)
    return std::string(element.extras->icon->icon->name);
  // An icon of the element itself wins; the children are asked in order only when it has none.
  for (const oskel::Element& child : element.children)
    if (auto name = icon_of(child); !name.empty()) return name;
  return "";
}

TEST_F(BackgroundJobs, TheLinkBubbleShowsTheHostOrFileNameUnderTheCaret) {
  start();
  const ui::Palette palette = ui::palette_by_theme_name("paper", "amber", false, 50);
  struct Case {
    std::string text;
    std::size_t caret, anchor;
    bool focused;
    float caret_x, root_width;
    std::optional<std::string> label;
    // The expected left edge. A caret at 100 gives 88, twelve to its left. A caret at 2 would give
    // a negative place and is held at 8. At 590 in a width of 600 the bubble is pushed back to
    // 372, and in a width of 100 the left limit of 8 wins over the right one.
    float left = 0;
  };
  const std::string web = "see https://Me@Example.COM:8080/a?b and more";
  const std::vector<Case> cases = {
      {web, 10, 10, true, 100, 600, "example.com", 88},
      {web, 10, 12, true, 100, 600, std::nullopt},  // a selection
      {web, 10, 10, false, 100, 600, std::nullopt},
      {web, 40, 40, true, 100, 600, std::nullopt},  // outside the link
      {"[d](file:///tmp/some/dir/)", 5, 5, true, 2, 600, "dir", 8},
      {web, 10, 10, true, 590, 600, "example.com", 372},  // near the right edge
      {web, 10, 10, true, 100, 100, "example.com", 8},
  };
  for (const Case& c : cases) {
    state().note_editor = oskel::edit_model_from_str(c.text);
    // The anchor goes first here, while a case lists the caret first. Only the case with 10 and 12
    // makes a selection.
    oskel::edit_set_selection(state().note_editor, c.anchor, c.caret);
    state().note_editor.focused = c.focused;
    oskel::Cx cx;
    // No frame is drawn in this test, so the caret's place on the screen is given by hand, as x,
    // y, width and height.
    cx.caret = oskel::CaretRecord{"root/panes/detail/memo", {c.caret_x, 50, 2, 20}};
    auto bubble = memo_link_bubble(cx, state(), palette, c.root_width);
    // This has to stop the test on a mismatch, since the lines below use both the bubble and the
    // label. Cases that expect no bubble end right after it.
    ASSERT_EQ(bubble.has_value(), c.label.has_value()) << c.text << " at " << c.caret;
    if (!bubble) continue;
    ASSERT_EQ(bubble->children.size(), 3u);  // icon, label, open button
    EXPECT_EQ(text_of(bubble->children[1]), *c.label);
    EXPECT_NE(find_key(*bubble, "link-open"), nullptr);
    oskel::ExpandedStyle scratch;
    EXPECT_EQ(oskel::layout_style_read(bubble->style, scratch).inset.left.value, c.left)
        << c.text << " at x " << c.caret_x;
    ASSERT_TRUE(bubble->extras && bubble->extras->shadows.size() == 1);
    const oskel::BoxShadow& shadow = bubble->extras->shadows[0];
    // Compared as one tuple, so a failure prints all five values together.
    EXPECT_EQ(std::tuple(shadow.x, shadow.y, shadow.blur, shadow.spread, shadow.color.a),
              std::tuple(0.0f, 4.0f, 12.0f, -2.0f, 0.18f));
  }
}

TEST_F(BackgroundJobs, AStoredSiteIconIsShownThroughTheThumbnailCache) {
  start();
  fs::create_directories(favicon_folder());
  // The file holds PNG data under an ".ico" name, and it must still be shown.
  ASSERT_TRUE(oskel::write_png_file(favicon_folder() / "example.org.ico", 16, 16,
                                    std::vector<std::uint8_t>(16 * 16 * 4, 200)));
  // The first ask finds nothing in the cache and only starts the loading; the icon is there once
  // the thread's answer has been run.
  EXPECT_FALSE(favicon_for(state(), "example.org"));
  ASSERT_TRUE(pump_until([&] { return favicon_for(state(), "example.org").has_value(); }));
  // No stored icon: nothing, and (in a tooling run) no fetch either.
  EXPECT_FALSE(favicon_for(state(), "example.net"));
  EXPECT_FALSE(fs::exists(favicon_folder() / "example.net.ico"));
}

TEST_F(BackgroundJobs, NoteCardsShowTheirFirstImageWithACount) {
  write_png("first.png", 60, 30);
  write_png("second.png", 10, 10);
  // Only two of the three pictures exist. The badge below still says 3, so it counts the note's
  // entries and not the files found.
  const std::string three =
      add("three", {"attachments/first.png", "attachments/second.png", "attachments/x.png"});
  const std::string one = add("one", {"attachments/first.png"});
  const std::string lost = add("lost", {"attachments/none.png"});
  start();
  const ui::Palette palette = ui::palette_by_theme_name("paper", "amber", true, 50);

  // Until the thread answers, an empty box holds the place.
  oskel::Element card = note_card_thumbnail(state(), *note(three), palette);
  // The box for the picture and the badge. The box has no children yet, but it is there, so the
  // card keeps its layout when the picture comes.
  ASSERT_EQ(card.children.size(), 2u);
  EXPECT_TRUE(card.children[0].children.empty());
  EXPECT_EQ(text_of(*find_key(card, "image-count")), "3");
  // It sits 2 points down, level with the title beside the mark.
  EXPECT_FLOAT_EQ(oskel::layout_style_expand(card.style).margin.top.value, 2.0f);
  ASSERT_TRUE(pump_until([&] {
    // A missing thumbnail becomes a null image, and that has no size. One condition therefore
    // waits both for the thread's answer and for the pixels.
    return thumbnail_pixel_size(
               note_thumbnail(state(), vault.root / "attachments/first.png", 28).value_or(nullptr))
        .has_value();
  }));
  // An element is built from the state as it was at that moment, so the card must be made again to
  // show the picture.
  card = note_card_thumbnail(state(), *note(three), palette);
  EXPECT_TRUE(card.children[0].extras && card.children[0].extras->content);
  // One image: no badge. An image that is not there: the placeholder.
  EXPECT_EQ(find_key(note_card_thumbnail(state(), *note(one), palette), "image-count"), nullptr);
  EXPECT_EQ(icon_of(note_card_thumbnail(state(), *note(lost), palette)), "lucide-image-off");
}

// A short 16-bit mono WAV of `samples` ramps.
std::string short_wav(std::uint32_t samples) {
  // Writes a number with its lowest byte first, as WAV files need it: 16000 in four bytes is 80 3E
  // 00 00 in hex.
  const auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
    return out;
  };
  std::string data;
  // The cast wraps the value round at 65536, which makes the ramps: sample 1771 is 65527 and the
  // next one starts again at 28.
  for (std::uint32_t i = 0; i < samples; ++i) data += le(std::uint16_t(i * 37), 2);
  // The sizes in the header must fit the data. For 160 samples there are 320 bytes of data, so the
  // first size is 36 + 320 = 356. At 16000 samples a second of two bytes each, 32000 bytes make a
  // second.
  return "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(16000, 4) + le(32000, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
}

TEST_F(BackgroundJobs, RecordingRowsAndTheTranscriptSection) {
  folder.write("vault/attachments/a.wav", short_wav(160));
  const std::string id = add("Buy milk.");
  auto record = *note_of_disk(id);
  // Only the first file is on the disk. The second entry still gets a row, so that a lost
  // recording is visible and not silently left out.
  record.note.audio = {"attachments/a.wav", "attachments/gone.wav"};
  record.note.transcript = "  buy milk um tomorrow ";
  ASSERT_TRUE(core::save_note(vault, record));
  start();
  const ui::Palette palette = ui::palette_by_theme_name("paper", "amber", false, 50);

  const oskel::Element rows = recordings_view(state(), *note(id), palette);
  ASSERT_EQ(rows.children.size(), 2u);
  const oskel::Element* found = find_key(rows, "audio-attachments/a.wav");
  const oskel::Element* missing = find_key(rows, "audio-attachments/gone.wav");
  ASSERT_TRUE(found && missing);
  EXPECT_TRUE(found->props && found->props->on_press);
  // The row is there, but it cannot be pressed, as there is nothing to play.
  EXPECT_FALSE(missing->props && missing->props->on_press);
  EXPECT_EQ(text_of(rows.children[1].children.at(1)), "Recording not found in the vault");

  // Folded at first; the header opens and closes it.
  oskel::Element section = transcript_view(state(), *note(id), palette);
  ASSERT_NE(find_key(section, "transcript"), nullptr);
  EXPECT_EQ(text_of(*find_key(section, "transcript")), "▸");
  EXPECT_EQ(find_key(section, "transcript-text"), nullptr);
  // The toggle changes the state only; the section built before stays as it was, so it is built
  // anew.
  on_transcript_toggle(state());
  section = transcript_view(state(), *note(id), palette);
  EXPECT_EQ(text_of(*find_key(section, "transcript")), "▾");
  ASSERT_NE(find_key(section, "transcript-text"), nullptr);
  // Blanks at both ends are cut, but the words stay as they were spoken, "um" included.
  EXPECT_EQ(text_of(*find_key(section, "transcript-text")), "buy milk um tomorrow");

  // Nothing new to say, nothing shown.
  for (const char* transcript : {"", "  \n", "\nBuy milk.  "}) {
    // A changed copy is passed to the view, and the note in the state keeps its transcript. Empty,
    // blank, and equal to the body once trimmed are the three ways to have nothing to add, even
    // though the section is unfolded by now.
    core::NoteRecord same = *note(id);
    same.note.transcript = transcript;
    EXPECT_EQ(find_key(transcript_view(state(), same, palette), "transcript"), nullptr)
        << transcript;
  }
}

TEST_F(BackgroundJobs, OneRecordingPlaysAtATime) {
  // The default sound device becomes a pair of files, so the test needs no sound hardware. It has
  // to be set up before anything plays.
  testkit::AlsaTestConfig alsa(folder.path(), {{.id = "default",
                                                .description = "Test Speakers",
                                                .infile = "/dev/zero",
                                                .outfile = folder.path() / "played.raw"}});
  // Long enough to be playing while the test presses: a minute of audio.
  folder.write("vault/attachments/long.wav", short_wav(16000 * 60));
  // 160 samples at 16000 a second last a hundredth of a second, so this one ends by itself almost
  // at once.
  folder.write("vault/attachments/short.wav", short_wav(160));
  const std::string id = add("voice");
  const std::string other = add("other");
  auto record = *note_of_disk(id);
  record.note.audio = {"attachments/long.wav", "attachments/short.wav"};
  ASSERT_TRUE(core::save_note(vault, record));
  start();
  select_note(state(), id);
  const auto playing = [&] {
    // No playback at all and a playback with nothing playing both read as no value.
    return state().playback ? state().playback->playing_audio : std::nullopt;
  };

  on_play_pressed(state(), "attachments/long.wav");
  EXPECT_EQ(playing(), "attachments/long.wav");
  // While it plays, the tick looks again a quarter of a second on.
  oskel::WindowRequests polled;
  // False means that nothing has ended. The separate requests object holds just what this one tick
  // asked for, so an earlier wake-up cannot satisfy the check below.
  EXPECT_FALSE(tick_playback(state(), polled));
  EXPECT_TRUE(std::ranges::any_of(polled.wake_after, [](const oskel::WakeAfter& wake) {
    return wake.key == oskel::wake_key(MainWake::playback) &&
           wake.change == oskel::WakeChange::request && wake.seconds == 0 &&
           wake.nanos == 250'000'000u;
  }));
  // Pressing the playing one stops it for good.
  on_play_pressed(state(), "attachments/long.wav");
  EXPECT_EQ(playing(), std::nullopt);
  // Another one stops the playing one and starts itself.
  on_play_pressed(state(), "attachments/long.wav");
  on_play_pressed(state(), "attachments/short.wav");
  EXPECT_EQ(playing(), "attachments/short.wav");
  // It ends by itself; the tick notices and the button says Play again.
  bool ended = false;
  // The tick reports the end once, and pump_until asks its condition again after the loop, so the
  // result is remembered in a variable.
  ASSERT_TRUE(pump_until([&] { return ended = ended || tick_playback(state(), requests); }));
  EXPECT_EQ(playing(), std::nullopt);

  // Opening another note stops what plays; a missing file starts nothing.
  on_play_pressed(state(), "attachments/long.wav");
  select_note(state(), other);
  EXPECT_EQ(playing(), std::nullopt);
  // The entry names no file, so the press must leave the playback idle.
  on_play_pressed(state(), "attachments/none.wav");
  EXPECT_EQ(playing(), std::nullopt);
}

class Summaries : public BackgroundJobs {
 protected:
  // Stands in for the cleanup model. A chat request gets two bullet points or, with the flag set,
  // an error; another address gets 404, so a wrong route would show as a failed summary.
  testkit::HttpServer provider{[this](const testkit::RecordedRequest& request) {
    if (!request.target.starts_with("/v1/chat/completions"))
      return testkit::ScriptedReply{404, {}, "no route"};
    if (fail) return testkit::ScriptedReply{500, {}, "model down"};
    const json::Json reply = {
        {"choices", json::Json::array({{{"message", {{"content", "- Point one\n- Point two"}}}}})}};
    return testkit::ScriptedReply{
        200, {{"Content-Type", "application/json"}}, json::dump_json(reply)};
  }};
  // Atomic because the server answers while the test's thread is busy pumping, so the two may
  // touch the flag from different threads.
  std::atomic<bool> fail = false;
};

TEST_F(Summaries, ALongNoteGetsOneSummaryBlockAndUndoTakesItBack) {
  // Exactly at the limit: without the old summary and the blanks around it 1000 bytes are left,
  // and that is enough. The other note has 999 and is not.
  const std::string text(1000, 'x');
  const std::string body = "## Summary\n\nold points\n\n---\n\n  " + text + "  ";
  const std::string id = add(body);
  const std::string short_id = add(std::string(999, 'y'));
  start(loopback_speech(provider));

  // 999 bytes: nothing starts, nothing is said.
  select_note(state(), short_id);
  run_palette_command(state(), "summarize", requests);
  EXPECT_FALSE(state().summary_job);
  EXPECT_FALSE(state().toast);

  select_note(state(), id);
  run_palette_command(state(), "summarize", requests);
  ASSERT_TRUE(state().summary_job);
  ASSERT_TRUE(state().toast);
  // The job and its toast are there as soon as the command returns, before the model has answered.
  EXPECT_EQ(state().toast->text, "Summarizing…");
  // A second ask while one runs does nothing.
  const auto job = state().summary_job;
  summarize_selected_note(state(), requests);
  EXPECT_EQ(state().summary_job, job);

  // The job is cleared by a closure that the worker posts, so a finished summary is only seen
  // while pumping.
  ASSERT_TRUE(pump_until([&] { return !state().summary_job; }));
  ASSERT_TRUE(note(id));
  // Kept as a copy, because the undo further down changes the note.
  const std::string summarized = note(id)->body;
  EXPECT_THAT(summarized, StartsWith("## Summary\n\n"));
  EXPECT_THAT(summarized, HasSubstr("Point one"));
  // The new block, the rule and then the note's own text without the blanks it had at its start.
  // The old block is replaced, so a note never gathers a second one.
  EXPECT_THAT(summarized, HasSubstr("\n\n---\n\n" + text));
  EXPECT_EQ(summarized.find("old points"), std::string::npos);
  ASSERT_EQ(provider.requests().size(), 1u);
  // The old summary block was not sent to the model.
  EXPECT_EQ(provider.requests()[0].body.find("old points"), std::string::npos);
  ASSERT_TRUE(state().toast);
  EXPECT_EQ(state().toast->text, "Summarized. Ctrl+Z to undo");

  undo_last(state(), requests);
  // Undo brings back the full first text, with the old summary and the outer blanks, and not just
  // the text without the new block.
  EXPECT_EQ(note(id)->body, body);
}

TEST_F(Summaries, TheCardMenuSummarizesThePressedLongNote) {
  const std::string long_id = add(std::string(1100, 'w'));
  const std::string short_id = add("short");
  start(loopback_speech(provider));
  // Collects the ids of the plain items for one note. Entries of another kind, such as separators,
  // have no id and are skipped.
  const auto ids = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const auto& item : selection_menu(state(), id, {}).items)
      if (const auto* plain = std::get_if<oskel::PopupMenuItem::Item>(&item.value))
        out.push_back(plain->id);
    return out;
  };
  EXPECT_THAT(ids(short_id), ::testing::Not(::testing::Contains("summarize")));
  EXPECT_THAT(ids(long_id), ::testing::Contains("summarize"));
  on_selection_menu_choice(state(), long_id, "summarize", requests);
  ASSERT_TRUE(state().summary_job);
  // No note was selected before the choice, so the job must take the note that was pressed and not
  // depend on the selection.
  EXPECT_EQ(state().summary_job->note_id, long_id);
  // Not offered while a summary is being made.
  EXPECT_THAT(ids(long_id), ::testing::Not(::testing::Contains("summarize")));
  // Let the job finish, so that its result can be checked on the pressed note.
  ASSERT_TRUE(pump_until([&] { return !state().summary_job; }));
  EXPECT_THAT(note(long_id)->body, StartsWith("## Summary\n\n"));
}

TEST_F(Summaries, AModelFailureLeavesTheNoteAndSaysSo) {
  fail = true;
  const std::string body(1200, 'z');
  const std::string id = add(body);
  start(loopback_speech(provider));
  select_note(state(), id);
  summarize_selected_note(state(), requests);
  // The job has to be cleared after a failure too; if it stayed, no other summary could start.
  ASSERT_TRUE(pump_until([&] { return !state().summary_job; }));
  EXPECT_EQ(note(id)->body, body);
  ASSERT_TRUE(state().toast);
  EXPECT_EQ(state().toast->text, "Could not summarize. Check the cleanup model in Settings.");
}

TEST_F(Summaries, StoppingTakesTheJobAndItsToastAway) {
  const std::string id = add(std::string(1500, 'q'));
  start(loopback_speech(provider));
  select_note(state(), id);
  summarize_selected_note(state(), requests);
  ASSERT_TRUE(state().summary_job);
  // Copied before the stop, since the job that holds the token is gone afterwards. The copy still
  // shares its flag with the worker, which is how the cancelling can be seen here.
  const speech::CancelToken token = state().summary_job->cancel;
  run_palette_command(state(), "stop-summarizing", requests);
  EXPECT_FALSE(state().summary_job);
  EXPECT_FALSE(state().toast);
  EXPECT_TRUE(speech::cancel_token_is_cancelled(token));
}

class FileTranscriptions : public BackgroundJobs {
 protected:
  // Answers with the same words whatever audio it is sent, so the tests check the path of the
  // result and not how well speech is recognised.
  testkit::HttpServer provider{[](const testkit::RecordedRequest& request) {
    if (request.target.starts_with("/v1/audio/transcriptions"))
      return testkit::ScriptedReply{200,
                                    {{"Content-Type", "application/json"}},
                                    json::dump_json(json::Json{{"text", "buy oat milk"}})};
    return testkit::ScriptedReply{404, {}, "no route"};
  }};

  // Files the job left in the temporary folder.
  std::vector<std::string> leftovers() {
    // TMPDIR is set to the test's folder, so a job's temporary files would show up directly in it.
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      if (entry.path().filename().string().starts_with("kiv-file-"))
        out.push_back(entry.path().filename().string());
    return out;
  }
};

TEST_F(FileTranscriptions, SpokenAudioBecomesAVoiceNoteWithTranscriptAndCost) {
  const fs::path recording = folder.path() / "memo.wav";
  // Real speech in a real audio file, so the job has something to read and send. The test stops
  // here if the program cannot be run.
  ASSERT_TRUE(testkit::run_program({"espeak-ng", "-w", recording.string(), "buy oat milk"}));
  start(loopback_speech(provider));
  transcribe_file(state(), recording, requests);
  ASSERT_TRUE(state().transcription_job);
  ASSERT_TRUE(state().toast);
  EXPECT_EQ(state().toast->text, "Transcribing memo.wav…");
  // One file at a time.
  const auto job = state().transcription_job;
  // The second ask neither queues the file nor replaces the running job.
  transcribe_file(state(), recording, requests);
  EXPECT_EQ(state().transcription_job, job);

  ASSERT_TRUE(pump_until([&] { return !state().transcription_job; }));
  ASSERT_EQ(state().notes.size(), 1u);
  const core::NoteRecord& made = *state().notes[0];
  EXPECT_EQ(made.body, "buy oat milk");
  EXPECT_EQ(made.note.source, "voice");
  EXPECT_EQ(made.note.page, "memo.wav");
  // Text and transcript are the same because cleaning is switched off in start().
  EXPECT_EQ(made.note.transcript, "buy oat milk");
  // The list shows a new note before the save thread has written its file.
  const fs::path made_path = vault.root / made.file_name;
  ASSERT_TRUE(pump_until([&] {
    std::error_code error;
    // On failure this overload returns the largest possible number, which is also greater than
    // zero, so the error has to be checked as well. The size must be above zero because a file can
    // exist before its text is in it.
    return fs::file_size(made_path, error) > 0 && !error;
  }));
  std::ifstream file(made_path);
  const std::string written((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(written, HasSubstr("cost:"));
  EXPECT_THAT(written, HasSubstr("transcription:"));
  EXPECT_TRUE(leftovers().empty());
  const auto requests_seen = provider.requests();
  // One request for the whole job, and it carries the audio itself, seen by the opening mark of a
  // WAV file.
  ASSERT_EQ(requests_seen.size(), 1u);
  EXPECT_THAT(requests_seen[0].body, HasSubstr("RIFF"));
}

// Only the extension counts, in either case, and the file is never opened. A bare "mp3" is a name
// without an extension. Two video kinds are taken for their sound, while "webm" and "mkv" are not.
TEST(RecordingFiles, AreKnownByTheirExtension) {
  for (const char* name : {"a.mp3", "b.M4A", "c.wav", "d.m4v", "e.mov", "f.AIF", "g.flac"})
    EXPECT_TRUE(is_recording_file(name)) << name;
  for (const char* name : {"a.png", "b.txt", "mp3", "c.", "noext", "d.webm", "e.mkv"})
    EXPECT_FALSE(is_recording_file(name)) << name;
}

TEST_F(FileTranscriptions, ARecordingDroppedOnTheOpenNoteBecomesAVoiceNote) {
  const fs::path recording = folder.path() / "dropped.wav";
  ASSERT_TRUE(testkit::run_program({"espeak-ng", "-w", recording.string(), "buy oat milk"}));
  // This note is open when the file arrives; the recording must become a note of its own beside it
  // and not a link in its text.
  const std::string open = add("the open note");
  start(loopback_speech(provider));
  select_note(state(), open);
  oskel::Element card;
  // The drop target is put on an empty element, so the handler can be called without building the
  // whole window.
  attach_card_drop_target(card, vault.root);
  ASSERT_TRUE(card.props && card.props->drop_target);
  oskel::HandlerContext context;
  context.requests = &requests;
  oskel::StateAccess access;
  access.primary = oskel::state_ref(state());
  access.context = &context;
  // Calls the handler as a drop would. It starts the transcription through the same state, so the
  // usual pumping finishes it.
  card.props->drop_target->on_drop_files(access, context, {recording.string()});
  ASSERT_TRUE(state().transcription_job);
  EXPECT_EQ(state().transcription_job->file_name, "dropped.wav");
  ASSERT_TRUE(pump_until([&] { return !state().transcription_job; }));
  // The open note and the new voice note.
  ASSERT_EQ(state().notes.size(), 2u);
}

TEST_F(FileTranscriptions, AFileThatIsNoAudioGivesAToastAndNoNote) {
  folder.write("broken.mp3", "this is not audio at all");
  start(loopback_speech(provider));
  // The command only asks for a file and starts no job. No dialog opens in a test, so the chosen
  // file is handed over directly below.
  run_palette_command(state(), "transcribe-file", requests);
  // The palette asks for the file first.
  ASSERT_EQ(requests.file_dialogs.size(), 1u);
  transcribe_file(state(), folder.path() / "broken.mp3", requests);
  ASSERT_TRUE(pump_until([&] { return !state().transcription_job; }));
  EXPECT_TRUE(state().notes.empty());
  ASSERT_TRUE(state().toast);
  EXPECT_EQ(state().toast->text, "Could not transcribe broken.mp3");
  EXPECT_TRUE(leftovers().empty());
  // The file is turned down before anything is sent, so the provider sees no request, and no
  // temporary file is left either.
  EXPECT_TRUE(provider.requests().empty());
}

TEST_F(FileTranscriptions, StoppingForgetsTheJobAndLetsANewOneStart) {
  const fs::path recording = folder.path() / "memo.wav";
  ASSERT_TRUE(testkit::run_program({"espeak-ng", "-w", recording.string(), "hello"}));
  start(loopback_speech(provider));
  transcribe_file(state(), recording, requests);
  ASSERT_TRUE(state().transcription_job);
  // Taken before the stop, as the job is removed from the state by it.
  const speech::CancelToken token = state().transcription_job->cancel;
  run_palette_command(state(), "stop-transcribing", requests);
  EXPECT_FALSE(state().transcription_job);
  EXPECT_FALSE(state().toast);
  EXPECT_TRUE(speech::cancel_token_is_cancelled(token));
  // Starting again at once must work even if the stopped worker has not wound down yet, so only
  // the job in the state may count as running.
  transcribe_file(state(), recording, requests);
  EXPECT_TRUE(state().transcription_job);
  // Waits for the second job, so that it does not end in the middle of the teardown.
  ASSERT_TRUE(pump_until([&] { return !state().transcription_job; }));
}

}  // namespace
}  // namespace kiv::app
