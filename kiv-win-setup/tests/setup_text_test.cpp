// Texts made from settings and sentences: chord labels, word pieces, model
// sizes, vault paths and SVG numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/permission_window.h"
#include "kiv-win-setup/scheme_preview.h"
#include "kiv-win-setup/setup_text.h"
#include "testkit_elements/find_keyed.h"

namespace {

using kiv::setup::WordPiece;

TEST(SetupText, ChordListLabels) {
  // Chords and the keys inside them are both joined with a single space, so two chords read like
  // one longer one. Modifier names are matched in any of these spellings, unknown names such as
  // "Hyper" pass through, and the key keeps its case. A chord ending in "+" has an empty last
  // piece, which leaves the trailing space in "Ctrl ".
  const struct {
    std::vector<std::string> chords;
    std::string label;
  } cases[] = {{{}, "Off"},
               {{"Control+Option+V"}, "Ctrl Alt V"},
               {{"Super+Shift+D"}, "Super \u21e7 D"},
               {{"Control", "Alt+Space"}, "Ctrl Alt Space"},
               {{"MOD+k"}, "Super k"},
               {{"Hyper+K"}, "Hyper K"},
               {{"Ctrl+"}, "Ctrl "}};
  for (const auto& c : cases)
    EXPECT_EQ(kiv::setup::chord_list_label(c.chords, kiv::i18n::kEnglish), c.label) << c.label;
}

TEST(SetupText, WordPiecesKeepCjkApartAndClosingMarksAttached) {
  const struct {
    std::string sentence;
    // The flag says whether white space followed the piece. In "中 」" the closing mark joins the
    // piece before the space and the flag stays true. A closing mark with nothing before it stands
    // as its own piece, and the wide space U+3000 counts as white space.
    std::vector<WordPiece> pieces;
  } cases[] = {
      {"Hello, world", {{"Hello,", true}, {"world", false}}},
      {" a ", {{"a", true}}},
      {"日本語。", {{"日", false}, {"本", false}, {"語。", false}}},
      {"abc中文", {{"abc", false}, {"中", false}, {"文", false}}},
      {"中 」", {{"中」", true}}},
      {" \t\u3000\n", {}},
      {"」a", {{"」", false}, {"a", false}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kiv::setup::word_pieces(c.sentence), c.pieces) << c.sentence;
}

TEST(SetupText, ModelSizesInDecimalUnits) {
  // Units are powers of ten: 50'000'000 bytes is 50 MB, where dividing by 1024 twice would give
  // about 47.7. GB starts at 1'000'000'000, and a zero decimal is dropped, so it reads "1 GB" and
  // not "1.0 GB".
  const struct {
    std::uint64_t bytes;
    std::string text;
  } cases[] = {{213'000'000, "213 MB"},
               {50'000'000, "50 MB"},
               {1'500'000'000, "1.5 GB"},
               {1'000'000'000, "1 GB"}};
  for (const auto& c : cases)
    EXPECT_EQ(kiv::setup::model_size_text(c.bytes, kiv::i18n::kEnglish), c.text) << c.bytes;
}

TEST(SetupText, VaultBreadcrumbs) {
  // A "/Users/name" prefix is dropped, but a "/home/user" one is kept. When dropping it would
  // leave nothing, as for "/Users/ann", or when the path has no pieces at all, the path is shown
  // unchanged. Backslashes separate pieces too.
  const struct {
    std::string path, shown;
  } cases[] = {{"/home/user/Documents/Kiv", "home \u203a user \u203a Documents \u203a Kiv"},
               {"~/Documents/Kiv", "~ \u203a Documents \u203a Kiv"},
               {"/Users/ann/Notes", "Notes"},
               {"/Users/ann", "/Users/ann"},
               {"///", "///"},
               {"", ""},
               {"C:\\Notes\\Kiv", "C: \u203a Notes \u203a Kiv"}};
  for (const auto& c : cases) EXPECT_EQ(kiv::setup::vault_breadcrumb(c.path), c.shown) << c.path;
}

TEST(SchemePreview, NumbersAndColoursAreWrittenExactly) {
  // This is the float just below 48.24. Six significant digits would round it to "48.24", so the
  // text must carry enough digits to read back as the same float.
  EXPECT_EQ(kiv::setup::svg_number(std::nextafter(48.24f, 0.0f)), "48.239998");
  EXPECT_EQ(kiv::setup::svg_number(121.33333f), "121.33333");
  EXPECT_EQ(kiv::setup::svg_number(16.0f), "16");
  // Alpha is left out of the text. 0.5 * 255 is 127.5, which rounds up to 128, or 80 in hex.
  EXPECT_EQ(kiv::setup::palette_hex(oskel::Color{1, 0.5f, 0, 0.2f}), "#ff8000");
  // Channels outside 0 to 1 are clamped to 00 and ff, and 0.0039 * 255 is 0.99, which rounds to 01
  // where cutting off would give 00.
  EXPECT_EQ(kiv::setup::palette_hex(oskel::Color{-1, 2, 0.0039f, 1}), "#00ff01");
}

// Palette colours are kept sRGB-encoded (code / 255). Taking one to linear
// light and encoding it back must give the same digits for every code, so
// writing the encoded value directly draws the same pixels.
TEST(SchemePreview, ColourTextsMatchTheLinearRoundTripForEveryCode) {
  const auto encode = [](float c) {
    // The sRGB curve is a straight line near black and a power curve above it, so both branches
    // are needed to cover all 256 codes.
    const float v = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
    return static_cast<long>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
  };
  for (int code = 0; code < 256; ++code) {
    const float linear = kiv::ui::srgb_to_linear(static_cast<std::uint8_t>(code));
    // Eight characters hold the "#", six hex digits and the closing zero.
    char expected[8];
    std::snprintf(expected, sizeof expected, "#%02lx%02lx%02lx", encode(linear), encode(linear),
                  encode(linear));
    const float shown = static_cast<float>(code) / 255.0f;
    EXPECT_EQ(kiv::setup::palette_hex(oskel::Color{shown, shown, shown, 1}), expected) << code;
  }
  // White, and the encoded value of a linear 0.5.
  EXPECT_EQ(kiv::setup::palette_hex(oskel::kWhite), "#ffffff");
  // 0.735357 * 255 is 187.5, which rounds to 188, or bc in hex.
  EXPECT_EQ(kiv::setup::palette_hex(oskel::Color{0.735357f, 0, 0, 1}), "#bc0000");
}

TEST(SchemePreview, SystemSplitsLightAndDarkAndOthersDoNot) {
  kiv::core::Settings settings;
  const std::string system = kiv::setup::scheme_preview_svg("system", settings);
  const std::string dark = kiv::setup::scheme_preview_svg("dark", settings);
  const std::string light = kiv::setup::scheme_preview_svg("light", settings);
  // The clipped half is the right side with a slanted edge, which runs from 62% of the width at
  // the top (75.22666 of 121.33333) to 38% at the bottom. The match is on exact text, so a change
  // in how numbers are written breaks it too.
  EXPECT_NE(system.find("<clipPath id=\"d\"><polygon points=\"75.22666 0 121.33333 0 "
                        "121.33333 48.533333 46.106663 48.533333\"/></clipPath>"),
            std::string::npos);
  EXPECT_EQ(light.find("clipPath"), std::string::npos);
  EXPECT_NE(light, dark);
  EXPECT_NE(light.find("width=\"48.239998\""), std::string::npos);
  EXPECT_TRUE(
      system.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"121.33333\" "
                         "height=\"48.533333\" viewBox=\"0 0 121.33333 48.533333\">"));
}

}  // namespace

namespace {

TEST(PermissionWindow, TheHeadingSaysWhereToAllowThePermission) {
  kiv::setup::PermissionWindowState state;
  // Until a kind is set there is nothing to name, so the heading is empty.
  EXPECT_EQ(kiv::setup::permission_heading(state, kiv::i18n::kEnglish), "");
  const struct {
    kiv::core::PermissionKind kind;
    std::string heading;
  } cases[] = {
      {kiv::core::PermissionKind::access, "Allow Accessibility for Kiv in your desktop settings"},
      {kiv::core::PermissionKind::screen,
       "Allow Screen Recording for Kiv in your desktop settings"},
      {kiv::core::PermissionKind::input,
       "Allow Input Monitoring for Kiv in your desktop settings"}};
  for (const auto& c : cases) {
    state.shown_kind = c.kind;
    EXPECT_EQ(kiv::setup::permission_heading(state, kiv::i18n::kEnglish), c.heading);
  }
}

}  // namespace

namespace {

using kiv::testkit::find_keyed;

// Only a program inside a folder named like an app bundle has something to
// drag; a development build inside one also says what the drag carries.
TEST(PermissionWindow, TheTileIsDraggableOnlyFromABundleAndTheDevNoteNeedsBoth) {
  const struct {
    std::optional<std::filesystem::path> bundle;
    bool dev;
    bool draggable;
    bool note;
  } cases[] = {{std::nullopt, false, false, false},
               {std::nullopt, true, false, false},
               {"/opt/Kiv.app", false, true, false},
               {"/opt/Kiv.app", true, true, true}};
  for (const auto& c : cases) {
    kiv::setup::PermissionWindowState state;
    state.shown_kind = kiv::core::PermissionKind::screen;
    state.bundle_path = c.bundle;
    state.dev_build = c.dev;
    // The tile and note pointers found below point into this tree, so it has to stay alive until
    // the last check of the row.
    const oskel::Element view = kiv::setup::permission_window_view(state, false);
    const oskel::Element* tile = find_keyed(view, "grant-tile");
    ASSERT_NE(tile, nullptr);
    // The props pointer may be null, so it is tested before the drag handler is read.
    const bool draggable = tile->props && tile->props->drag_out;
    EXPECT_EQ(draggable, c.draggable);
    // A tile that can't be dragged must also look dimmed, and a draggable one must be fully
    // opaque; comparing the two flags checks both.
    EXPECT_EQ(tile->opacity_value < 1.0f, !c.draggable);
    if (draggable) {
      // The handler finds the path through the state it is handed, so it is called with a
      // reference to this row's state.
      const oskel::StateAccess access{oskel::state_ref(state), {}, {}, nullptr};
      EXPECT_EQ(tile->props->drag_out(access), "/opt/Kiv.app");
    }
    EXPECT_EQ(find_keyed(view, "grant-dev-note") != nullptr, c.note);
  }
}

}  // namespace
