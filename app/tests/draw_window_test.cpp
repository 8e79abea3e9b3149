// The draw and annotate window's actions: what a save hands the vault, and
// how the framework's keys reach the drawing.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "kiv-app/draw_toolbar.h"
#include "kiv-app/draw_window.h"
#include "kiv-app/note_writes.h"
#include "kiv-app/window_specs.h"
#include "kiv-core/vault_updates.h"
#include "kiv-draw/geometry.h"
#include "kiv-draw/keys.h"
#include "kiv-draw/pointer.h"
#include "kiv-draw/view.h"
#include "kiv-i18n/translate.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"
#include "oskel-render/clipboard_snapshot.h"
#include "oskel-runtime/gestures.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/layout_read.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/wheel_routing.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "window/clipboard.h"
#include "x11_testkit/xvfb.h"

namespace kiv::app {
namespace {

// Fills a width by height RGBA buffer with a single colour and encodes it. A failed encode is
// reported without stopping the test, and the caller then gets an empty vector. The width is
// widened to size_t before the multiplication, so the byte count is not worked out in 32 bits:
// 3840 x 2160 x 4 gives 33,177,600 bytes.
std::vector<std::uint8_t> screenshot_png(std::uint32_t width, std::uint32_t height) {
  oskel::ClipboardPixels pixels{width, height,
                                std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::size_t i = 0; i < pixels.rgba.size(); i += 4) {
    pixels.rgba[i] = 40;
    pixels.rgba[i + 1] = 90;
    pixels.rgba[i + 2] = 160;
    // Alpha 255 makes the picture opaque, so a decoded copy has no see-through pixels.
    pixels.rgba[i + 3] = 255;
  }
  auto png = oskel::encode_png(pixels);
  EXPECT_TRUE(png);
  return png.value_or(std::vector<std::uint8_t>{});
}

// Draws one freehand line as a user would: press, two moves, release. The view size is set first
// because the pointer positions are points of that 870 x 600 view. The current tool is left as it
// is, so call this while a tool that draws is chosen. Tests use it where a drawing must have an
// item, since saving and copying do nothing without one.
void stroke_across_the_middle(draw::DrawDoc& doc) {
  draw::set_view_size(doc, 870, 600);
  draw::pointer_press(doc, {300, 280}, {}, 1, false);
  draw::pointer_move(doc, {380, 300}, {});
  draw::pointer_move(doc, {460, 330}, {});
  draw::pointer_release(doc, false);
}

// Decodes the whole picture rather than trusting its name or length. Bytes that don't decode give
// {0, 0}, so a broken or empty file fails the size comparison in the calling test instead of
// crashing it.
std::pair<std::uint64_t, std::uint64_t> png_size(const std::string& bytes) {
  auto pixels = oskel::decode_png(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  if (!pixels) return {0, 0};
  return {pixels->width, pixels->height};
}

// The view is 870 x 600 while the picture is 3840 x 2160. The attachment has to come out in the
// picture's own pixels, so a save that rendered what the view shows would fail here.
TEST(DrawWindowSave, AnAnnotatedScreenshotKeepsItsFullSize) {
  DrawWindowState state;
  draw::annotate_image(state.model, screenshot_png(3840, 2160), false);
  stroke_across_the_middle(state.model.doc);
  // Without an item drawing_attachment returns nothing, so a stroke that missed would otherwise
  // look like a fault of the save.
  ASSERT_FALSE(state.model.doc.items.empty());

  const auto image = drawing_attachment(state.model.doc);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->name, "annotated.png");
  EXPECT_EQ(png_size(image->bytes), (std::pair<std::uint64_t, std::uint64_t>{3840, 2160}));
}

// Covers the refusal path: run_draw_action still answers true, because the key was taken, yet it
// asks for no dismissal and leaves the document alone.
TEST(DrawWindowSave, AnAnnotationWithoutItemsSavesNothingAndStaysOpen) {
  DrawWindowState state;
  draw::annotate_image(state.model, screenshot_png(64, 48), false);
  draw::set_view_size(state.model.doc, 870, 600);
  EXPECT_FALSE(drawing_attachment(state.model.doc));

  oskel::WindowRequests requests;
  EXPECT_TRUE(run_draw_action(state, draw::DrawKeyOutcome::save_to_note, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
  EXPECT_TRUE(state.model.doc.picture);  // the picture is still there to draw on
}

// The name follows the mode: a plain drawing gives "drawing.png", an annotated picture
// "annotated.png". The attachment is read before the save runs, because a successful save empties
// the document.
TEST(DrawWindowSave, ABlankDrawingSavesAsDrawingAndCloses) {
  DrawWindowState state;
  stroke_across_the_middle(state.model.doc);
  const auto image = drawing_attachment(state.model.doc);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->name, "drawing.png");
  EXPECT_NE(png_size(image->bytes).first, 0u);

  oskel::WindowRequests requests;
  EXPECT_TRUE(run_draw_action(state, draw::DrawKeyOutcome::save_to_note, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::close);
  // Closing never keeps a finished drawing.
  EXPECT_TRUE(state.model.doc.items.empty());
}

// Reads the file byte for byte. A file that can't be opened gives an empty string, which png_size
// turns into {0, 0}.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A save as the main window hears it: the messages the draw window sends
// are run by the main window the program builds.
class DrawWindowSaveMessages : public ::testing::Test {
 protected:
  // The order of these members matters. The folder has to exist before the environment takes its
  // path and before the vault is opened inside it, and since members are destroyed in reverse, it
  // also outlives them.
  testkit::TempFolder folder;
  testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  core::Vault vault = *core::open_vault(folder.path() / "vault");
  // The channel between the two windows. SetUp hands the same handle to the main window's
  // environment and to the drawing's host, so what the draw window queues can be taken out again
  // in save().
  std::shared_ptr<oskel::WindowAppHandle> app = std::make_shared<oskel::WindowAppHandle>();
  std::unique_ptr<oskel::WindowFrames> frames;
  // Points into the state that frames owns, so it is valid only after SetUp and while frames
  // lives.
  AppState* main = nullptr;
  DrawWindowState drawing;

  void SetUp() override {
    auto environment = std::make_shared<std::optional<AppStateEnvironment>>(AppStateEnvironment{});
    (*environment)->vault = vault;
    (*environment)->app = app;
    // The slot ends with SetUp; the frames made from it are what the fixture keeps.
    oskel::WindowSlot slot = main_window_slot(core::Settings{}, environment);
    frames = slot.spec.make_frames();
    // The cast is to a reference, so frames built for another state type throw std::bad_cast
    // instead of leaving a null pointer in main.
    main = &dynamic_cast<oskel::RuntimeFrames<AppState>&>(*frames).state();
    drawing.host.app = app;
    // The draw window gets the same vault as the main window, so a note id made in one can be
    // found through the other.
    drawing.host.model = std::make_shared<ui::AppModel>(ui::AppModelFields{{}, vault, 0, 0, 0});
  }

  // Saves, then lets the main window handle what the save sent.
  void save() {
    // The draw window's requests are kept apart from the main window's below. Its close must show
    // up here, and nothing the queued closures ask for can be mistaken for it.
    oskel::WindowRequests requests;
    EXPECT_TRUE(run_draw_action(drawing, draw::DrawKeyOutcome::save_to_note, requests));
    EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::close);
    oskel::WindowRequests main_requests;
    // The closures run against the main window's frames, as its own loop would run them. Until
    // then the save has only been queued.
    for (auto& closure : app->take_closures()) closure(*frames, main_requests);
    // Has to follow the closures, which start the note writes. The tests read the vault and the
    // main window's list straight after save() and count on the writes being finished.
    finish_note_writes(*main);
  }

  // Writes a note straight into the vault, past both windows, to serve as the target of an
  // annotation. If that fails the test is already marked as failed and the returned id is empty.
  std::string plain_note() {
    core::NewNote note;
    note.body = "Trip photos";
    auto made = core::create_note(vault, note);
    EXPECT_TRUE(made);
    return made ? made->note.id : "";
  }
};

// Follows a save from the stroke to the disk. The main window's list supplies the id, but body and
// images are read back through the vault, so the test sees what was stored and not just what the
// window holds in memory.
TEST_F(DrawWindowSaveMessages, ADrawingBecomesANoteNamedForItsWindow) {
  stroke_across_the_middle(drawing.model.doc);
  save();
  ASSERT_EQ(main->notes.size(), 1u);
  auto saved = core::find_note(vault, main->notes.front()->note.id);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->body, i18n::i18n_translate(i18n::kEnglish, "capture.drawingTitle"));
  ASSERT_EQ(saved->note.images.size(), 1u);
  // The vault names its attachments itself; the picture is what counts.
  EXPECT_NE(png_size(read_file(saved->note.images.front())).first, 0u);
}

// With target_note set, the save adds its picture to that note instead of making one. The note
// starts without images, so one image afterwards is the annotation, and its 1280 x 800 shows that
// this path keeps the full size too.
TEST_F(DrawWindowSaveMessages, AnAnnotationForANoteIsAddedToItAndSaysSo) {
  const std::string id = plain_note();
  draw::annotate_image(drawing.model, screenshot_png(1280, 800), false);
  drawing.model.target_note = id;
  stroke_across_the_middle(drawing.model.doc);
  save();
  // The save drops the target, so a later drawing in this window doesn't land in the same note.
  EXPECT_FALSE(drawing.model.target_note);
  auto updated = core::find_note(vault, id);
  ASSERT_TRUE(updated);
  ASSERT_EQ(updated->note.images.size(), 1u);
  EXPECT_EQ(png_size(read_file(updated->note.images.front())),
            (std::pair<std::uint64_t, std::uint64_t>{1280, 800}));
  // No second note: the toast tells of the images instead.
  auto listed = core::vault_list_notes(vault);
  ASSERT_TRUE(listed);
  // Still one note in the vault: the one plain_note made.
  EXPECT_EQ(listed->size(), 1u);
  ASSERT_TRUE(main->toast);
  EXPECT_EQ(main->toast->text, i18n::i18n_translate(i18n::kEnglish, "toast.images"));
}

// The return value tells whether the key was used up: false for not_handled, so that others may
// act on it, and true for handled even though nothing else happens. The same requests object is
// reused below with a quit already in it, and a close must not replace that stronger request.
TEST(DrawWindowActions, UnhandledGoesOnAndAQuitIsNotWeakened) {
  DrawWindowState state;
  oskel::WindowRequests requests;
  EXPECT_FALSE(run_draw_action(state, draw::DrawKeyOutcome::not_handled, requests));
  EXPECT_TRUE(run_draw_action(state, draw::DrawKeyOutcome::handled, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
  requests.dismissal = oskel::WindowDismissal::quit;
  EXPECT_TRUE(run_draw_action(state, draw::DrawKeyOutcome::close, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::quit);
}

// With no Wayland display and a virtual X server running, both the copy and the reading back go
// through X11. The first half copies a plain drawing, which keeps its window open; the second
// copies an annotation, which closes it.
TEST(DrawWindowActions, CopyPutsThePictureOnTheClipboardThenSaysSoOrHides) {
  testkit::ScopedEnv no_wayland{"WAYLAND_DISPLAY", nullptr};
  auto server = testkit::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().message;

  // Copying needs no vault, so just the handle is given; it is there to receive the message for
  // the main window.
  HostSender host{nullptr, std::make_shared<oskel::WindowAppHandle>()};
  oskel::WindowSlot slot = draw_window_slot(host, DrawWindowMode::draw);
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();
  DrawWindowState& state = dynamic_cast<oskel::RuntimeFrames<DrawWindowState>&>(*frames).state();
  // Taken by value before the copy, because the action overwrites this very label with "Copied".
  const std::string copy_label = state.model.doc.draw_labels.copy;
  stroke_across_the_middle(state.model.doc);
  oskel::WindowRequests requests;
  EXPECT_TRUE(run_draw_action(state, draw::DrawKeyOutcome::copy_image, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
  EXPECT_EQ(state.model.doc.draw_labels.copy, "Copied");
  // The main window says so too.
  EXPECT_EQ(host.app->take_closures().size(), 1u);
  // The button's own label comes back 1.4 s later; the drawing stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  // The label's return is work queued on the draw window's own handle, not on host.app, and it
  // takes effect when run here. The sleep of 1600 ms leaves 200 ms to spare after the 1.4 s.
  for (auto& closure : slot.spec.app->take_closures()) closure(*frames, requests);
  EXPECT_EQ(state.model.doc.draw_labels.copy, copy_label);
  EXPECT_FALSE(state.model.doc.items.empty());
  // Reads through a second clipboard object. Under X11 the copying side delivers the data when
  // asked, so this also shows that the picture can still be fetched well after the copy returned.
  auto reader = window::SystemClipboard::open();
  ASSERT_TRUE(reader) << reader.error().message;
  auto png = (*reader)->read_png();
  ASSERT_TRUE(png) << png.error().message;
  auto pixels = oskel::decode_png(*png);
  ASSERT_TRUE(pixels);
  EXPECT_GT(pixels->width, 0u);

  // An annotation copied is done with: the window closes.
  DrawWindowState annotating;
  // A bare state without a window is enough for run_draw_action; it needs a handle to send its
  // message to.
  annotating.host.app = std::make_shared<oskel::WindowAppHandle>();
  draw::annotate_image(annotating.model, screenshot_png(1280, 800), false);
  stroke_across_the_middle(annotating.model.doc);
  oskel::WindowRequests closing;
  EXPECT_TRUE(run_draw_action(annotating, draw::DrawKeyOutcome::copy_image, closing));
  EXPECT_EQ(closing.dismissal, oskel::WindowDismissal::close);
  EXPECT_EQ(annotating.host.app->take_closures().size(), 1u);
}

// With neither display variable set the clipboard can't be opened. An annotation is used because a
// successful copy would close the window: staying open, with the button's label unchanged, is what
// keeps the drawing from being lost on a failure.
TEST(DrawWindowActions, ACopyWithNoClipboardSaysItFailedAndKeepsTheWindow) {
  testkit::ScopedEnv no_wayland{"WAYLAND_DISPLAY", nullptr};
  testkit::ScopedEnv no_display{"DISPLAY", nullptr};
  DrawWindowState annotating;
  annotating.host.app = std::make_shared<oskel::WindowAppHandle>();
  draw::annotate_image(annotating.model, screenshot_png(1280, 800), false);
  stroke_across_the_middle(annotating.model.doc);
  const std::string copy_label = annotating.model.doc.draw_labels.copy;
  oskel::WindowRequests requests;
  EXPECT_TRUE(run_draw_action(annotating, draw::DrawKeyOutcome::copy_image, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::none);
  EXPECT_EQ(annotating.model.doc.draw_labels.copy, copy_label);
  EXPECT_EQ(annotating.host.app->take_closures().size(), 1u);  // the failure's toast
}

// Pins how modifiers are renamed. The framework's cmd becomes the drawing's control, whether ctrl
// is set with it (the first Enter) or not (the redo chord), while ctrl without cmd becomes the
// drawing's command. Shift passes through as it is.
TEST(DrawWindowKeys, FrameworkKeysMapOntoTheDrawingsKeys) {
  oskel::KeyInput save{oskel::KeyValue::of(oskel::KeyKind::enter), {}};
  save.modifiers.ctrl = 1;
  save.modifiers.cmd = 1;
  const draw::DrawKeyEvent enter = draw_key_event(save);
  // std::get throws when the variant holds another alternative, so these lines check the kind of
  // key as well as its value.
  EXPECT_EQ(std::get<draw::DrawNamedKey>(enter.key), draw::DrawNamedKey::enter);
  EXPECT_TRUE(enter.control);
  EXPECT_FALSE(enter.shift);

  // A typed space arrives as text, not as a named key, whereas a chord such as the redo below
  // arrives as a single character.
  const draw::DrawKeyEvent space = draw_key_event({oskel::KeyValue::typed(" "), {}});
  EXPECT_EQ(std::get<draw::TypedText>(space.key).text, " ");

  oskel::KeyInput redo{oskel::KeyValue::command_key(U'z'), {}};
  redo.modifiers.shift = 1;
  redo.modifiers.cmd = 1;
  const draw::DrawKeyEvent chord = draw_key_event(redo);
  EXPECT_EQ(std::get<draw::CharacterKey>(chord.key).character, U'z');
  EXPECT_TRUE(chord.shift && chord.control);
  EXPECT_FALSE(chord.command);

  // The framework's own Control flag alone is the drawing's command, not its
  // control: Enter with it saves nothing, even with something drawn.
  oskel::KeyInput fourth{oskel::KeyValue::of(oskel::KeyKind::enter), {}};
  fourth.modifiers.ctrl = 1;
  const draw::DrawKeyEvent command_enter = draw_key_event(fourth);
  EXPECT_TRUE(command_enter.command);
  EXPECT_FALSE(command_enter.control);
  // Something has to be drawn first, or a refusal could be put down to the empty document. The
  // same document then gets both events: Enter with command is passed on, Enter with control asks
  // for a save.
  draw::DrawDoc drawn = draw::draw_new_doc(false);
  stroke_across_the_middle(drawn);
  EXPECT_EQ(draw::draw_key_input(drawn, command_enter), draw::DrawKeyOutcome::not_handled);
  EXPECT_EQ(draw::draw_key_input(drawn, enter), draw::DrawKeyOutcome::save_to_note);

  // Super is not a modifier of the drawing: Super+Enter is a plain Enter.
  oskel::KeyInput super_enter{oskel::KeyValue::of(oskel::KeyKind::enter), {}};
  super_enter.modifiers.logo = 1;
  const draw::DrawKeyEvent plain = draw_key_event(super_enter);
  EXPECT_FALSE(plain.control || plain.alt || plain.command || plain.shift);

  // Pairs of a framework key and the drawing's name for it. Forward delete and backspace stay
  // distinct, and Tab stands for the keys the drawing has no name for, which come out as other.
  const struct {
    oskel::KeyKind kind;
    draw::DrawNamedKey named;
  } named[] = {{oskel::KeyKind::escape, draw::DrawNamedKey::escape},
               {oskel::KeyKind::delete_forward, draw::DrawNamedKey::delete_key},
               {oskel::KeyKind::backspace, draw::DrawNamedKey::backspace},
               {oskel::KeyKind::up, draw::DrawNamedKey::arrow_up},
               {oskel::KeyKind::tab, draw::DrawNamedKey::other}};
  for (const auto& row : named)
    EXPECT_EQ(std::get<draw::DrawNamedKey>(draw_key_event({oskel::KeyValue::of(row.kind), {}}).key),
              row.named);
}

}  // namespace
}  // namespace kiv::app

namespace kiv::app {
namespace {

// An annotation has no hand tool, so choosing it must change neither the tool nor the revision.
// Choosing select keeps a selection and choosing the pen clears it.
TEST(DrawToolbar, ToolButtonsKeepTheHandOutOfAnnotationsAndClearTheSelection) {
  draw::DrawDoc doc = draw::draw_new_doc(true);
  doc.selection = {1, 2};
  const auto revision = doc.revision;
  choose_draw_tool(doc, draw::DrawTool::hand);
  EXPECT_EQ(doc.revision, revision);
  EXPECT_NE(doc.tool, draw::DrawTool::hand);

  choose_draw_tool(doc, draw::DrawTool::select);
  EXPECT_EQ(doc.selection.size(), 2u);  // select keeps it
  choose_draw_tool(doc, draw::DrawTool::pen);
  EXPECT_TRUE(doc.selection.empty());
  EXPECT_EQ(doc.tool, draw::DrawTool::pen);
  // One step each for select and pen; the refused hand adds none.
  EXPECT_EQ(doc.revision, revision + 2);
}

// Searches depth first, the element itself before its children, and returns the first match or
// null. The result points into the tree it was given, so a tree built as a temporary can be
// searched and used only within the same full expression, as the presses further down do.
const oskel::Element* find_key(const oskel::Element& element, std::string_view key) {
  if (element.key_text && *element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = find_key(child, key)) return found;
  return nullptr;
}

// The shade shown under the pointer is expected in second_fill_color, with alpha 0 meaning none.
// It is the palette's text colour at a tenth of its strength: with text red at 0.9, a button that
// can be chosen must have red 0.9 and alpha 0.1.
TEST(DrawToolbar, ButtonsThatCanBeChosenShowAHoverBackground) {
  draw::DrawDoc doc = draw::draw_new_doc(false);
  doc.tool = draw::DrawTool::pen;
  // Sizes count from zero while the buttons count from one, so InkSize{1} is the button "size-2"
  // in the table below.
  doc.current_size = draw::InkSize{1};
  ui::Palette palette;
  palette.text = {0.9f, 0.9f, 0.9f, 1};
  const oskel::Element header = draw_header_view(doc, palette);
  const struct {
    const char* key;
    bool hover;
  } cases[] = {
      {"tool-V", true},    {"tool-P", false},  // the active tool has its own fill
      {"color-red", true}, {"size-1", true},
      {"size-2", false},  // the chosen size has the faint fill as its background
      {"undo", true},     // nothing to undo yet: dimmed, but still an idle button
      {"redo", true},
  };
  for (const auto& c : cases) {
    const oskel::Element* button = find_key(header, c.key);
    ASSERT_NE(button, nullptr) << c.key;
    const oskel::Color fill = button->second_fill_color;
    EXPECT_EQ(fill.a > 0, c.hover) << c.key;
    if (c.hover) {
      EXPECT_FLOAT_EQ(fill.a, 0.1f) << c.key;
      EXPECT_FLOAT_EQ(fill.r, 0.9f) << c.key;
    }
  }
}

// A stroke is needed because Save is dimmed and takes no press while the document is empty.
TEST(DrawToolbar, SaveHasAHoverShadeOfItsOwnOverTheAccent) {
  draw::DrawDoc doc = draw::draw_new_doc(false);
  stroke_across_the_middle(doc);
  ui::Palette palette = ui::palette_by_theme_name("paper", "amber", false, 50);
  const oskel::Element header = draw_header_view(doc, palette);
  const oskel::Element* save = find_key(header, "save");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->second_fill_color, ui::accent_hover(palette, palette.background));
  // The shade must differ from the plain accent, or pointing at the button would change nothing on
  // screen.
  EXPECT_NE(save->second_fill_color, palette.accent);
  // Copy has no fill of its own and no hover shade.
  EXPECT_EQ(find_key(header, "copy")->second_fill_color.a, 0);
}

// The document is empty, so this also shows that the key caps stay on the buttons while they are
// dimmed.
TEST(DrawToolbar, CopyAndSaveShowTheirKeysAsCaps) {
  draw::DrawDoc doc = draw::draw_new_doc(false);
  ui::Palette palette;
  palette.muted = {0.5f, 0.5f, 0.5f, 1};
  const oskel::Element header = draw_header_view(doc, palette);
  for (const char* key : {"copy", "save"}) {
    const oskel::Element* button = find_key(header, key);
    ASSERT_NE(button, nullptr) << key;
    // The label, then "Ctrl C" and "Ctrl ↵" as two outlined caps.
    ASSERT_EQ(button->children.size(), 3u) << key;
    EXPECT_EQ(button->children[1].children.at(0).text->text, "Ctrl") << key;
    EXPECT_EQ(button->children[2].border_width, 1) << key;
  }
  EXPECT_EQ(find_key(header, "copy")->children[1].border_color,
            oskel::with_alpha(palette.muted, 0.45f));
}

// The toolbar's buttons share one look with the framework's draw controls:
// the arrow cursor while they can be pressed, none and dimmed while not.
TEST(DrawToolbar, ButtonsShowTheArrowWhileTheyCanBePressed) {
  // A new document has nothing to undo, which makes undo the inactive button here beside the three
  // active ones.
  draw::DrawDoc doc = draw::draw_new_doc(false);
  const oskel::Element header = draw_header_view(doc, ui::Palette{});
  for (const char* key : {"tool-V", "color-red", "size-1"}) {
    const oskel::Element* button = find_key(header, key);
    ASSERT_NE(button, nullptr) << key;
    ASSERT_TRUE(button->props) << key;
    EXPECT_EQ(button->props->cursor.kind(), oskel::CursorKind::Default) << key;
  }
  const oskel::Element* undo = find_key(header, "undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->opacity_value, 0.4f);
  // Both forms of inactive are accepted: no props at all, or props whose cursor is not the
  // pointing hand.
  EXPECT_TRUE(!undo->props || undo->props->cursor.kind() != oskel::CursorKind::Pointer);
  EXPECT_EQ(find_key(header, "copy")->radii, (oskel::CornerRadii{9.6f, 9.6f, 9.6f, 9.6f}));
}

// Both modes are checked because the title's text changes between them while the icon must not.
TEST(DrawToolbar, TheTitleShowsTheProgramIconBesideItsName) {
  for (const bool annotate : {false, true}) {
    draw::DrawDoc doc = draw::draw_new_doc(annotate);
    const oskel::Element header = draw_header_view(doc, ui::Palette{});
    const oskel::Element& title = header.children.at(0);
    ASSERT_EQ(title.children.size(), 2u);
    // Not an empty frame: the icon the rest of the program shows.
    EXPECT_EQ(title.children[0].key_text, "program-icon");
  }
}

// Returns the first text found, depth first. An element with a text of its own answers at once and
// its children are not looked at; a child without any is passed over. So a button gives its label
// and not its key caps.
std::string text_in(const oskel::Element& element) {
  if (element.text) return element.text->text;
  for (const oskel::Element& child : element.children)
    if (std::string text = text_in(child); !text.empty()) return text;
  return "";
}

// Presses the element as the window would, with the drawing's state behind it.
void press_in(const oskel::Element& element, DrawWindowState& state) {
  // A failed ASSERT_TRUE leaves only this helper; the calling test carries on with its next line.
  ASSERT_TRUE(element.props && element.props->on_press) << element.key_text.value_or("?");
  oskel::HandlerContext context;
  oskel::StateAccess access;
  // The access refers to the caller's state and to the local context without owning them. That
  // suffices because the handler runs before this function returns, and its changes show up
  // directly in the caller's document.
  access.primary = oskel::state_ref(state);
  access.context = &context;
  element.props->on_press(access, context, oskel::Point{});
}

// The cases separate what depends on what. The title reads "Annotate" in annotate mode or when
// there is a picture, as the second case shows; the save label and the number of tools follow the
// mode alone, 8 instead of 9 because the hand is missing; and whether the actions can be pressed
// follows the stroke.
TEST(DrawToolbar, TheRowReadsTheDrawingsModeAndContents) {
  const struct {
    bool annotate, picture, stroke;
    const char* title;
    const char* save;
    std::size_t tools;
  } cases[] = {
      {false, false, false, "Kiv Draw", "Kiv", 9},
      {false, true, false, "Annotate", "Kiv", 9},
      {true, false, true, "Annotate", "Inbox", 8},
      {false, false, true, "Kiv Draw", "Kiv", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + std::string(c.annotate ? " annotate" : "") +
                 (c.stroke ? " stroke" : ""));
    // Declared before the document that gets its address, so the bytes outlive it within the
    // round.
    const std::vector<std::uint8_t> png = screenshot_png(40, 30);
    draw::DrawDoc doc = draw::draw_new_doc(c.annotate, c.picture ? &png : nullptr);
    if (c.stroke) stroke_across_the_middle(doc);
    const oskel::Element header = draw_header_view(doc, ui::Palette{});
    EXPECT_EQ(text_in(header.children.at(0)), c.title);
    const oskel::Element* toolbar = find_key(header, "toolbar");
    ASSERT_NE(toolbar, nullptr);
    std::size_t tools = 0;
    for (const oskel::Element& child : toolbar->children)
      tools += child.key_text && child.key_text->starts_with("tool-");
    EXPECT_EQ(tools, c.tools);
    EXPECT_EQ(find_key(header, "tool-H") != nullptr, !c.annotate);
    const oskel::Element* save = find_key(header, "save");
    const oskel::Element* copy = find_key(header, "copy");
    ASSERT_TRUE(save && copy);
    EXPECT_EQ(text_in(*save), c.save);
    for (const oskel::Element* action : {save, copy}) {
      // Without items the buttons keep their look, dimmed, and take no press.
      EXPECT_EQ(action->opacity_value, c.stroke ? 1.0f : 0.5f) << *action->key_text;
      EXPECT_EQ(action->props && action->props->on_press, c.stroke) << *action->key_text;
      EXPECT_EQ(action->kind, c.stroke ? "button" : "group") << *action->key_text;
    }
  }
}

// Colours and sizes count from zero. In the order of the names below, ink is 0 and blue is 4, so
// InkColor{4} must put the ring on blue, and InkSize{2} must tint the button "3".
TEST(DrawToolbar, OneRingOneChosenSizeAndTheHoverTexts) {
  draw::DrawDoc doc = draw::draw_new_doc(false);
  doc.current_color = draw::InkColor{4};
  doc.current_size = draw::InkSize{2};
  ui::Palette palette;
  palette.text = {0.2f, 0.2f, 0.2f, 1};
  const oskel::Element header = draw_header_view(doc, palette);
  // The names are collected rather than checked one by one, so a second ring or a second tinted
  // size fails the comparison as well as a missing one.
  std::vector<std::string> ringed, tinted;
  for (const char* name : {"ink", "red", "amber", "green", "blue", "violet"}) {
    const oskel::Element* button = find_key(header, std::string("color-") + name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->tooltip_text, name);
    ASSERT_EQ(button->children.size(), 1u);
    // The chosen colour's ring is the single child inside the disc; the other discs have none.
    if (button->children[0].children.size() == 1) ringed.push_back(name);
  }
  for (const char* number : {"1", "2", "3"}) {
    const oskel::Element* button = find_key(header, std::string("size-") + number);
    ASSERT_NE(button, nullptr) << number;
    EXPECT_EQ(button->tooltip_text, std::string("Size ") + number + "  " + number);
    if (button->background_color.a > 0) tinted.push_back(number);
  }
  EXPECT_EQ(ringed, std::vector<std::string>{"blue"});
  // The disc holds the ink's sRGB value as every palette colour does, so it
  // shows as the canvas draws the ink.
  const oskel::Color red = find_key(header, "color-red")->children.at(0).background_color;
  // Compared exactly, so the expected value is worked out by the same division: 0xe0 is 224, and
  // 224 / 255 is about 0.878.
  EXPECT_EQ(red, (oskel::Color{0xe0 / 255.0f, 0x31 / 255.0f, 0x31 / 255.0f, 1}));
  EXPECT_EQ(tinted, std::vector<std::string>{"3"});
  const struct {
    const char* key;
    const char* tooltip;
  } hovers[] = {{"tool-V", "Select  V"},
                {"tool-T", "Text  T"},
                {"undo", "Undo  Ctrl Z"},
                {"redo", "Redo  Ctrl \u21e7 Z"}};
  for (const auto& h : hovers) EXPECT_EQ(find_key(header, h.key)->tooltip_text, h.tooltip);
}

// Walks one document through the toolbar's buttons in turn, and later expectations build on
// earlier presses. The header is built anew for a press after the document changes, because which
// buttons can be pressed, and what they do, depends on the document at that moment.
TEST(DrawToolbar, PressesChangeOnlyTheDrawing) {
  DrawWindowState state;
  state.model.doc = draw::draw_new_doc(false);
  // A reference into the state, so what the handlers change through press_in is seen here at once.
  draw::DrawDoc& doc = state.model.doc;
  stroke_across_the_middle(doc);
  draw::pointer_press(doc, {100, 100}, {}, 1, false);
  draw::pointer_move(doc, {150, 160}, {});
  draw::pointer_release(doc, false);
  ASSERT_EQ(doc.items.size(), 2u);
  // Undo is already there while the last stroke's step may still be open.
  const oskel::Element header = draw_header_view(doc, ui::Palette{});
  EXPECT_TRUE(find_key(header, "undo")->props && find_key(header, "undo")->props->on_press);

  choose_draw_tool(doc, draw::DrawTool::select);
  // Selects both strokes, so that the next colour press recolours them instead of just choosing
  // the colour for new ink.
  for (const auto& [id, item] : doc.items) doc.selection.push_back(id);
  // Closes the step the last stroke may have left open. Otherwise the recolour could join it, and
  // the count taken next would not rise by exactly one.
  draw::doc_commit_group(doc);
  const std::size_t steps = doc.undo_steps.size();
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "color-red"), state);
  for (const auto& [id, item] : doc.items) EXPECT_EQ(item.color, draw::InkColor{1});
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);  // both items, one step

  // With nothing selected the same kind of button works differently: it sets the colour for new
  // ink, leaves both strokes red and adds no undo step. Green is 3 in the zero-based order.
  doc.selection.clear();
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "color-green"), state);
  EXPECT_EQ(doc.current_color, draw::InkColor{3});
  EXPECT_EQ(doc.undo_steps.size(), steps + 1);
  for (const auto& [id, item] : doc.items) EXPECT_EQ(item.color, draw::InkColor{1});

  // Choosing a size must leave the colour chosen just before alone.
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "size-1"), state);
  EXPECT_EQ(doc.current_size, draw::InkSize{0});
  EXPECT_EQ(doc.current_color, draw::InkColor{3});

  // The button doesn't save by itself; it leaves the request in pending_action, and a later press
  // replaces it.
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "save"), state);
  EXPECT_EQ(doc.pending_action, draw::DrawKeyOutcome::save_to_note);
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "copy"), state);
  EXPECT_EQ(doc.pending_action, draw::DrawKeyOutcome::copy_image);

  // Undoing the recolour, then the second stroke, drops that stroke from
  // the selection and keeps the first.
  const std::uint64_t first = doc.items.begin()->first, last = doc.items.rbegin()->first;
  // Put in reverse order of the ids on purpose: the undo must take out the stroke that vanished by
  // its id, not by its place in the list.
  doc.selection = {last, first};
  const auto revision = doc.revision;
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "undo"), state);
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "undo"), state);
  EXPECT_EQ(doc.items.count(last), 0u);
  EXPECT_EQ(doc.selection, std::vector<std::uint64_t>{first});
  // One revision for each undo. The colour and size presses above added no step, so the first undo
  // reaches the recolour and the second the later stroke.
  EXPECT_EQ(doc.revision, revision + 2);
  // Redo works in the opposite order, so one press brings back the stroke undone last.
  press_in(*find_key(draw_header_view(doc, ui::Palette{}), "redo"), state);
  EXPECT_EQ(doc.items.count(last), 1u);
}

// The window as the program builds it, and the work queued on its handle run
// as the loop would.
struct BuiltDrawWindow {
  // The frames are made from the slot, so the slot has to be declared, and thus built, first.
  oskel::WindowSlot slot = draw_window_slot(HostSender{}, DrawWindowMode::draw);
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();

  DrawWindowState& state() {
    return dynamic_cast<oskel::RuntimeFrames<DrawWindowState>&>(*frames).state();
  }
  WindowLink link() { return {slot.spec.app, slot.handle}; }
  // Takes the queued work out and runs it against this window. What a closure or a thread posts
  // afterwards waits for the next call, which is why the clipboard test calls this twice. Any
  // request the closures make is dropped.
  void run_posted() {
    oskel::WindowRequests requests;
    for (auto& closure : slot.spec.app->take_all().queue) closure(*frames, requests);
  }
};

// Takes the two ways of closing, the window's on_close and the drawing's close action, and shows
// that a plain drawing survives both, while an annotation meant for a note does not.
TEST(DrawWindowClose, ClosingWithoutSavingKeepsTheStrokesForTheNextOpening) {
  BuiltDrawWindow window;
  stroke_across_the_middle(window.state().model.doc);
  ASSERT_FALSE(window.state().model.doc.items.empty());
  ASSERT_TRUE(window.slot.spec.on_close);
  oskel::WindowRequests close_requests;
  window.slot.spec.on_close(*window.frames, close_requests);
  EXPECT_FALSE(window.state().model.doc.items.empty());
  // Opening the window again shows the same drawing, not an empty canvas.
  open_draw_window(window.link());
  window.run_posted();
  EXPECT_FALSE(window.state().model.doc.items.empty());

  // Escape closes the same way.
  oskel::WindowRequests requests;
  EXPECT_TRUE(run_draw_action(window.state(), draw::DrawKeyOutcome::close, requests));
  EXPECT_EQ(requests.dismissal, oskel::WindowDismissal::close);
  EXPECT_FALSE(window.state().model.doc.items.empty());

  // An annotation for a note belongs to its picture: closing ends it.
  draw::annotate_into_note(window.state().model, screenshot_png(64, 48), "abc123");
  // Gives the annotation something to lose; otherwise the empty document below would prove
  // nothing.
  stroke_across_the_middle(window.state().model.doc);
  window.slot.spec.on_close(*window.frames, close_requests);
  EXPECT_TRUE(window.state().model.doc.items.empty());
  // The window falls back to a plain drawing with no target, so the next opening doesn't start in
  // the ended annotation.
  EXPECT_FALSE(window.state().model.doc.annotate_mode);
  EXPECT_FALSE(window.state().model.target_note);
}

// Opening posts the start to the window's queue, the start sets off a read of the clipboard on
// another thread, and its result comes back through the same queue. The offer therefore appears
// only after the second run_posted.
TEST(DrawWindowOpen, AFreshStartOffersTheCopiedPicture) {
  testkit::ScopedEnv no_wayland{"WAYLAND_DISPLAY", nullptr};
  auto server = testkit::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().message;
  // The owner is kept to the end of the test, because under X11 the data comes from the side that
  // copied it.
  auto owner = window::SystemClipboard::open();
  ASSERT_TRUE(owner) << owner.error().message;
  window::ClipboardOffer copied;
  copied.png = screenshot_png(64, 48);
  ASSERT_TRUE((*owner)->write(std::move(copied)));

  BuiltDrawWindow window;
  open_draw_window(window.link());
  window.run_posted();  // the start; the clipboard is read on a thread
  ASSERT_FALSE(window.state().model.doc.offer);
  // Waits for the thread's result in steps of 5 ms, at most 6000 of them or 30 seconds, and goes
  // on as soon as something is queued.
  for (int i = 0; i < 6000 && !window.slot.spec.app->has_pending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  window.run_posted();
  ASSERT_TRUE(window.state().model.doc.offer);
  // Offered only: the drawing has no picture until "Use".
  EXPECT_FALSE(window.state().model.doc.picture);

  // A drawing that now serves a note takes no offer.
  BuiltDrawWindow for_note;
  // The target is set before the read begins, and the offer is requested directly, without the
  // start that opening would post. The finished read is then run against a document that belongs
  // to a note and must leave it without an offer.
  for_note.state().model.target_note = "abc123";
  offer_clipboard_picture(for_note.slot.spec.app);
  for (int i = 0; i < 6000 && !for_note.slot.spec.app->has_pending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for_note.run_posted();
  EXPECT_FALSE(for_note.state().model.doc.offer);
}

// Wheel, pinch and the end of a space pan over the canvas reach the drawing's
// view through the running window.
TEST(DrawWindowCanvas, WheelPinchAndSpaceReleaseMoveTheDrawingsView) {
  BuiltDrawWindow window;
  window.frames->window_resized(1, 900, 640);
  // The first frame lays the window out and gives the canvas its size; until then there is no
  // canvas under the pointer.
  window.frames->frame_tick(0, 1.0 / 60);
  oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
  const draw::DrawDoc& doc = window.state().model.doc;
  ASSERT_GT(doc.canvas_size.w, 0);
  const float x = 450, y = 400;  // inside the canvas
  const std::uint64_t revision = doc.revision;

  // A copy, unlike doc, which is a reference and shows each frame's changes. The later comparison
  // needs the old offset.
  const draw::Vec2 pan = doc.view_offset;
  oskel::HostWheel notch;  // one line down, as the window host hands it on
  notch.dy = 1;
  oskel::host_wheel(core, x, y, notch);
  window.frames->frame_tick(0, 1.0 / 60);
  EXPECT_TRUE(doc.user_panned);
  EXPECT_FLOAT_EQ(doc.zoom, 1);
  // One line of the wheel moves the view by 40 points. The direction is left open by the absolute
  // value.
  EXPECT_NEAR(std::abs(doc.view_offset.y - pan.y), 40, 1e-3);
  EXPECT_GT(doc.revision, revision);  // kept in view by the drawing's fit

  // The pinch is queued and takes effect in the next frame. From a zoom of 1, a change of 0.5
  // gives 1.5.
  ASSERT_TRUE(oskel::queue_pinch(core, 0.5f, x, y, oskel::GesturePhase::changed));
  window.frames->frame_tick(0, 1.0 / 60);
  EXPECT_FLOAT_EQ(doc.zoom, 1.5f);

  // The flag is set by hand, so what is tested is the release alone: it has to travel through the
  // window's key queue and end the pan.
  window.state().model.doc.space_held = true;
  oskel::queue_key_release(core, {oskel::KeyValue::typed(" "), {}});
  window.frames->frame_tick(0, 1.0 / 60);
  EXPECT_FALSE(doc.space_held);
}

// A pointer move over the canvas that leaves the cursor as it was is one
// that changed nothing; one that changes it is not.
TEST(DrawWindowCanvas, AMoveThatKeepsTheCursorChangesNothing) {
  BuiltDrawWindow window;
  window.frames->window_resized(1, 900, 640);
  window.frames->frame_tick(0, 1.0 / 60);
  oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
  draw::DrawDoc& doc = window.state().model.doc;
  draw::DrawItem box;
  // The box is 120 by 120 at (200, 150), so it covers x from 200 to 320 and y from 150 to 270. The
  // point (260, 210) used below is its centre, and (200, 210) lies on its left edge.
  box.shape = draw::Box{120, 120};
  box.id = ++doc.next_id;
  box.offset.x = 200;
  box.offset.y = 150;
  draw::doc_put_item(doc, box);
  doc.tool = draw::DrawTool::select;
  doc.selection = {box.id};
  // The document was changed directly, not through a handler, so its revision is raised by hand
  // before the frame that is to show the box.
  doc.revision += 1;
  window.frames->frame_tick(0, 1.0 / 60);
  const oskel::LayoutAnswer canvas = oskel::read_node_rect(core, core.tree.nodes, false, "canvas");
  ASSERT_TRUE(canvas.known);
  // A document point as the window sees it.
  const auto at = [&](draw::Vec2 p) {
    // to_window gives a position within the canvas, while pointer moves are measured from the
    // window's corner, so the canvas's own origin is added.
    const draw::Vec2 shown = draw::to_window(doc, p);
    return draw::Vec2{canvas.rect[0] + shown.x, canvas.rect[1] + shown.y};
  };
  // Sends one move, lets a frame handle it and tells whether the count of declined events rose.
  // The answer depends on the cursor the previous move left behind, so the four calls below have
  // to stay in this order.
  const auto unchanged_move = [&](draw::Vec2 p) {
    const std::uint64_t before = core.hub.decline_counter;
    const draw::Vec2 point = at(p);
    oskel::handle_pointer_move(core, point.x, point.y);
    window.frames->frame_tick(0, 1.0 / 60);
    return core.hub.decline_counter > before;
  };
  EXPECT_TRUE(unchanged_move({260, 210}));   // inside the box, off its outline: no cursor yet
  EXPECT_FALSE(unchanged_move({200, 210}));  // onto the selected box's edge: the move cursor
  EXPECT_TRUE(doc.hover_cursor);
  EXPECT_TRUE(unchanged_move({201, 212}));   // still on it: nothing changed
  EXPECT_FALSE(unchanged_move({260, 210}));  // off it again
  EXPECT_FALSE(doc.hover_cursor);
}

// A paste into the window: the picture is offered, never drawn on at once;
// text alone is taken and changes nothing.
TEST(DrawWindowPaste, AnImageIsOfferedAndTextIsSwallowed) {
  BuiltDrawWindow window;
  window.frames->window_resized(1, 900, 640);
  window.frames->frame_tick(0, 1.0 / 60);
  oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
  // Queues a paste as the window would receive it and runs the frame that handles it. Empty bytes
  // leave the image unset, which differs from an image that is there but empty.
  const auto paste = [&](std::string text, std::vector<std::uint8_t> png) {
    oskel::ClipboardContent content;
    content.text = kiv::SecretString(std::move(text));
    if (!png.empty())
      content.image = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
    oskel::push_input_record(core.pending_input, oskel::input::Paste{std::move(content)});
    window.frames->frame_tick(0, 1.0 / 60);
  };
  paste("just words", {});
  EXPECT_FALSE(window.state().model.doc.offer);
  // The text was taken out of the queue although it changed nothing, so it doesn't wait there to
  // be handled again.
  EXPECT_TRUE(core.pending_input.empty());
  // Text next to the image: the image is not what was copied.
  paste("caption", screenshot_png(32, 24));
  EXPECT_FALSE(window.state().model.doc.offer);
  paste("", screenshot_png(32, 24));
  ASSERT_TRUE(window.state().model.doc.offer);
  EXPECT_FALSE(window.state().model.doc.picture);
}

// What the zoom bar, the hint and the offer show: the percentage in figures
// of equal width on a button wide enough for "100%", the hint spaced out,
// and the offer's buttons with their hover colours.
TEST(DrawWindowView, TheZoomBarHintAndOfferShowTheirTextAndHoverColours) {
  BuiltDrawWindow window;
  window.frames->window_resized(1, 900, 640);
  window.frames->frame_tick(0, 1.0 / 60);
  oskel::WindowRuntimeCore& core = *window.frames->runtime_core();
  oskel::ClipboardContent content;
  content.image = std::make_shared<const std::vector<std::uint8_t>>(screenshot_png(32, 24));
  oskel::push_input_record(core.pending_input, oskel::input::Paste{std::move(content)});
  window.frames->frame_tick(0, 1.0 / 60);
  ASSERT_TRUE(window.state().model.doc.offer);
  // Forces the tree to be rebuilt in the next frame, so that the offer made in the last one has
  // its buttons among the nodes searched below.
  core.tree.dirty = 1;
  window.frames->frame_tick(0, 1.0 / 60);
  // The node list can hold slots that aren't part of the current tree, past the live count or
  // marked as taken. A search that didn't skip them could find a leftover with the right key.
  const auto live = [&](std::size_t i) {
    return i < core.tree.live_node_count && !core.tree.nodes[i].taken;
  };
  // The pointer leads into the node list itself, so no frame may run between a search and the last
  // use of its result.
  const auto node = [&](std::string_view key) -> const oskel::RetainedNode* {
    for (std::size_t i = 0; i < core.tree.nodes.size(); ++i)
      if (live(i) && core.tree.nodes[i].key == key) return &core.tree.nodes[i];
    return nullptr;
  };
  // Finds the first text directly under the given node. Parents are stored as indices, so the
  // parent's address is compared, and the argument must come from this same list.
  const auto text_in = [&](const oskel::RetainedNode* parent) -> const oskel::RetainedNode* {
    for (std::size_t i = 0; i < core.tree.nodes.size(); ++i)
      if (live(i) && core.tree.nodes[i].text && core.tree.nodes[i].parent &&
          &core.tree.nodes[*core.tree.nodes[i].parent] == parent)
        return &core.tree.nodes[i];
    return nullptr;
  };
  const oskel::RetainedNode* reset = node("zoom-reset");
  ASSERT_TRUE(reset);
  EXPECT_GE(reset->rect[2], 36.0f);
  const oskel::RetainedNode* percent = text_in(reset);
  ASSERT_TRUE(percent);
  EXPECT_EQ(percent->text->text, "100%");
  // The OpenType feature "tnum" gives the digits equal widths, so the figure doesn't shift
  // sideways while the zoom changes.
  EXPECT_EQ(percent->text->style.feature_text, "\"tnum\" 1");
  bool hint_spaced = false;
  // The hint is looked up by its words, and the flag stays false when no node has them, so a
  // missing hint fails like a wrong spacing does.
  for (std::size_t i = 0; i < core.tree.nodes.size(); ++i)
    if (live(i) && core.tree.nodes[i].text && core.tree.nodes[i].text->text == "Space to pan")
      hint_spaced = core.tree.nodes[i].text->style.letter_spacing == 0.275f;
  EXPECT_TRUE(hint_spaced);
  const oskel::RetainedNode* use = node("offer-use");
  const oskel::RetainedNode* dismiss = node("offer-dismiss");
  ASSERT_TRUE(use && dismiss);
  EXPECT_FLOAT_EQ(use->appearance.state_color_a.a, 0.8f);
  EXPECT_GT(dismiss->appearance.state_color_a.a, 0.0f);
}

// A key_text that isn't set never equals a string, so no separate check is needed. The result
// points into the given tree and is null when nothing matches.
const oskel::Element* keyed(const oskel::Element& element, std::string_view key) {
  if (element.key_text == key) return &element;
  for (const oskel::Element& child : element.children)
    if (const oskel::Element* found = keyed(child, key)) return found;
  return nullptr;
}

// Joins the texts in the order of the tree, each followed by a line break. An offer thus reads
// "Draw on this image?", "Use" and "Not now" on three lines, key caps and icons adding nothing
// unless they hold text.
std::string texts_of(const oskel::Element& element) {
  std::string out = element.text ? element.text->text + "\n" : "";
  for (const oskel::Element& child : element.children) out += texts_of(child);
  return out;
}

// The window's own handlers, as its view registers them.
struct DrawView {
  // The state is borrowed, while root is a picture of it at the time of construction. Handlers
  // change the state but not root, so after a change a new DrawView is needed to see or press what
  // is shown now.
  DrawWindowState* state;
  oskel::Element root;

  explicit DrawView(DrawWindowState& s) : state(&s), root(build(s)) {}
  static oskel::Element build(DrawWindowState& s) {
    oskel::Cx cx;
    return draw_window_view(cx, s, oskel::WindowAppearance::light);
  }
  void press(std::string_view key) {
    const oskel::Element* element = keyed(root, key);
    ASSERT_TRUE(element && element->props && element->props->on_press) << key;
    oskel::HandlerContext context;
    oskel::StateAccess access;
    access.primary = oskel::state_ref(*state);
    access.context = &context;
    element->props->on_press(access, context, oskel::Point{});
  }
  // Both props and drop_target must be set; the first drop test asserts that before using it.
  const oskel::DropTarget& drop_target() const { return *root.props->drop_target; }
  // Calls the drop handler without asking accepts first, so the handler has to cope by itself with
  // files that are missing or aren't pictures.
  void drop(std::vector<std::string> paths) {
    oskel::HandlerContext context;
    oskel::StateAccess access;
    access.primary = oskel::state_ref(*state);
    access.context = &context;
    drop_target().on_drop_files(access, context, paths);
  }
};

TEST(DrawWindowDrop, OnlyPicturesAreTakenAndOneOfferedOverAPictureCanBeDeclined) {
  testkit::TempFolder folder;
  const std::vector<std::uint8_t> png = screenshot_png(40, 30);
  // The upper-case ending is deliberate: the picture must be accepted whatever the case of its
  // extension.
  const auto picture = folder.write("shot.PNG", std::string(png.begin(), png.end()));
  const auto words = folder.write("notes.txt", "not a picture");
  BuiltDrawWindow window;
  draw::DrawDoc& doc = window.state().model.doc;
  draw::set_view_size(doc, 870, 600);

  DrawView view(window.state());
  ASSERT_TRUE(view.root.props && view.root.props->drop_target);
  EXPECT_FALSE(view.drop_target().accepts(words.string()));
  EXPECT_TRUE(view.drop_target().accepts(picture.string()));
  // The path has a picture's ending but no file behind it, so the ending alone must not lead to an
  // offer.
  view.drop({(folder.path() / "gone.png").string()});
  EXPECT_FALSE(doc.offer);
  view.drop({picture.string()});
  ASSERT_TRUE(doc.offer);
  view = DrawView(window.state());
  EXPECT_EQ(texts_of(*keyed(view.root, "offer")), "Draw on this image?\nUse\nNot now\n");
  view.press("offer-use");
  EXPECT_FALSE(doc.offer);
  ASSERT_TRUE(doc.picture);

  // A second picture is offered "instead"; declining keeps the first.
  view = DrawView(window.state());
  EXPECT_FALSE(keyed(view.root, "offer"));
  view.drop({picture.string()});
  view = DrawView(window.state());
  EXPECT_EQ(texts_of(*keyed(view.root, "offer")), "Draw on this image instead?\nUse\nNot now\n");
  const auto revision = doc.revision;
  view.press("offer-dismiss");
  EXPECT_FALSE(doc.offer);
  EXPECT_TRUE(doc.picture);
  // Declining counts as exactly one change, enough to have the offer's disappearance drawn.
  EXPECT_EQ(doc.revision, revision + 1);
  view = DrawView(window.state());
  EXPECT_FALSE(keyed(view.root, "offer"));
}

// A dropped picture that is gone from the disk gives way to the next one.
TEST(DrawWindowDrop, TheFirstPictureStillOnDiskIsOffered) {
  testkit::TempFolder folder;
  const std::vector<std::uint8_t> png = screenshot_png(40, 30);
  const auto picture = folder.write("shot.png", std::string(png.begin(), png.end()));
  const auto words = folder.write("notes.txt", "not a picture");
  BuiltDrawWindow window;
  draw::DrawDoc& doc = window.state().model.doc;
  draw::set_view_size(doc, 870, 600);
  DrawView view(window.state());
  // Neither path will do, one for want of a file and one for its type, so the list runs out
  // without an offer. The next drop adds a usable picture at the end.
  view.drop({(folder.path() / "gone.png").string(), words.string()});
  EXPECT_FALSE(doc.offer);
  view.drop({(folder.path() / "gone.png").string(), words.string(), picture.string()});
  EXPECT_TRUE(doc.offer);
}

TEST(DrawWindowZoom, TheButtonsStepWithinTheirLimitsAndThePercentageRounds) {
  BuiltDrawWindow window;
  draw::DrawDoc& doc = window.state().model.doc;
  draw::set_view_size(doc, 870, 600);
  // Builds a fresh view for each reading, since an older one would still show the earlier
  // percentage.
  const auto percent = [&] {
    const DrawView view(window.state());
    return texts_of(*keyed(view.root, "zoom-reset"));
  };
  // Starts just inside the upper limit, so one press must stop at exactly 4. The case below does
  // the same from 0.26 down to 0.25.
  draw::draw_fit_view(doc, doc.view_offset, 3.8f);
  DrawView(window.state()).press("zoom-in");
  EXPECT_EQ(doc.zoom, 4.0f);
  draw::draw_fit_view(doc, doc.view_offset, 0.26f);
  DrawView(window.state()).press("zoom-out");
  EXPECT_EQ(doc.zoom, 0.25f);
  // 1.234 is 123.4 percent, shown as 123 without decimals.
  draw::draw_fit_view(doc, doc.view_offset, 1.234f);
  EXPECT_EQ(percent(), "123%\n");
  // At a zoom of 0 the button must leave it at 0 rather than lift it to the lower limit of 0.25.
  draw::draw_fit_view(doc, doc.view_offset, 0.0f);
  DrawView(window.state()).press("zoom-in");
  EXPECT_EQ(doc.zoom, 0.0f);
  // The same size again changes nothing.
  const auto revision = doc.revision;
  draw::set_view_size(doc, 870, 600);
  EXPECT_EQ(doc.revision, revision);
}

}  // namespace
}  // namespace kiv::app
