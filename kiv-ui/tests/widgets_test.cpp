// Key caps, surfaces, the window list and the text utilities.

#include <gtest/gtest.h>

#include "kiv-ui/keycaps.h"
#include "kiv-ui/surfaces.h"
#include "kiv-ui/text_utilities.h"
#include "kiv-ui/window_list.h"
#include "oskel-motion/color.h"

namespace {

using kiv::ui::is_key_token;
using kiv::ui::keycap_hint;
using oskel::Element;

const kiv::ui::Palette kLight = kiv::ui::palette_by_theme_name("paper", "amber", false, 50);
const kiv::ui::Palette kDark = kiv::ui::palette_by_theme_name("paper", "amber", true, 50);

// "cap" for a key cap, the word's text for a plain word.
std::vector<std::string> pieces(const Element& row) {
  std::vector<std::string> out;
  // Any child that is not a text element counts as a cap, so a row's layout can be compared as a
  // list of words.
  for (const Element& child : row.children)
    out.push_back(child.kind == "text" ? std::string(child.text->text) : "cap");
  return out;
}

TEST(Keycaps, KeyWordsBecomeCapsAndOtherWordsStayText) {
  using Pieces = std::vector<std::string>;
  // The hint is split at spaces. A comma stays with its key, so "K," is one cap, and a double
  // space adds no empty piece.
  const oskel::Color ink{0, 0, 0, 1};
  EXPECT_EQ(pieces(keycap_hint("Ctrl K", kLight, ink, 18)), (Pieces{"cap", "cap"}));
  EXPECT_EQ(pieces(keycap_hint("Ctrl K, Ctrl S", kLight, ink, 18)),
            (Pieces{"cap", "cap", "cap", "cap"}));
  EXPECT_EQ(pieces(keycap_hint("Ctrl  K then Esc", kLight, ink, 18)),
            (Pieces{"cap", "cap", "then", "cap"}));
  // The chord labels name the Command modifier "Super": it is a key like Ctrl.
  EXPECT_EQ(pieces(keycap_hint("hold Ctrl Super", kLight, ink, 18)),
            (Pieces{"hold", "cap", "cap"}));
  EXPECT_TRUE(keycap_hint("", kLight, ink, 18).children.empty());
  // The row is a temporary that ends with this statement, so the child is moved out of it before
  // it is used.
  const Element word = std::move(keycap_hint("then", kLight, ink, 20).children[0]);
  // The word's font size is derived from the last argument: 20 gives 12.
  EXPECT_FLOAT_EQ(word.text->style.font_size, 12.0f);
}

TEST(Keycaps, WhichWordsAreKeys) {
  const struct {
    const char* word;
    bool key;
  } cases[] = {{"F12", true},    {"F24", true},     {"F+3", true},    {"F25", false},
               {"F0", false},    {"Fn", false},     {"ctrl", false},  {"Ctrl", true},
               {"Ctrl,", true},  {"\u21e7", true},  {"\u2190", true}, {"\u229e", true},
               {"\u2318", true}, {",", true},       {"K", true},      {"", false},
               {"then", false},  {"\u00e9", false}, {"Super", true},  {"super", false}};
  for (const auto& c : cases) EXPECT_EQ(is_key_token(c.word), c.key) << c.word;
}

TEST(Keycaps, TheSuperSymbolIsFourSquares) {
  const Element glyph = kiv::ui::shortcut_keycap_glyph(10, "\u229e", {1, 1, 1, 1});
  // This symbol is built as an image; other labels, such as "K", become text in medium weight.
  EXPECT_EQ(glyph.kind, "image");
  const Element text = kiv::ui::shortcut_keycap_glyph(10, "K", {1, 1, 1, 1});
  EXPECT_EQ(text.kind, "text");
  EXPECT_FLOAT_EQ(text.text->style.weight, 500.0f);
}

TEST(Surfaces, CardOutlineAndTopLightFollowTheMode) {
  const Element light = kiv::ui::card_surface(kLight);
  const Element dark = kiv::ui::card_surface(kDark);
  // The count is asserted first, since the lines below index both shadows.
  ASSERT_EQ(light.extras->shadows.size(), 2u);
  // The first shadow is the outline and the second, an inset one, the light along the top edge.
  // Dark mode needs a stronger outline, 0.55 against 0.13, and a much weaker light, 0.05 against
  // 0.6.
  EXPECT_FLOAT_EQ(light.extras->shadows[0].color.a, 0.13f);
  EXPECT_FLOAT_EQ(light.extras->shadows[1].color.a, 0.6f);
  EXPECT_TRUE(light.extras->shadows[1].inset);
  EXPECT_FLOAT_EQ(dark.extras->shadows[0].color.a, 0.55f);
  EXPECT_FLOAT_EQ(dark.extras->shadows[1].color.a, 0.05f);
  EXPECT_EQ(light.background_color, kLight.background);
}

TEST(Surfaces, TheBackdropsBaseColourIsItsLastStop) {
  for (const auto* palette : {&kLight, &kDark}) {
    const Element base = kiv::ui::backdrop_gradient(*palette);
    // The reference points into base, which lives to the end of the loop body.
    const oskel::Gradient& gradient = *base.extras->gradient;
    ASSERT_EQ(gradient.stop_count, 3);
    EXPECT_EQ(base.background_color, gradient.stops[2].color);
  }
  // Here the gradient is copied, because the element holding it is gone after the statement.
  const oskel::Gradient light = *kiv::ui::backdrop_gradient(kLight).extras->gradient;
  // The expected numbers are linear light, so the encoded stop colours are decoded first.
  EXPECT_NEAR(oskel::srgb_decode(light.stops[0].color.r), 0.938943f, 1e-5f);
  EXPECT_NEAR(oskel::srgb_decode(light.stops[2].color.b), 0.726109f, 1e-5f);
  const oskel::Gradient dark = *kiv::ui::backdrop_gradient(kDark).extras->gradient;
  EXPECT_NEAR(oskel::srgb_decode(dark.stops[1].color.g), 0.012788f, 1e-5f);
}

TEST(Surfaces, TheFadeWashesFromTheAccent) {
  const Element washed = kiv::ui::fade_gradient(Element(), kLight);
  const oskel::Gradient gradient = *washed.extras->gradient;
  // Both stops share the accent's colour and differ in alpha alone, so the wash fades out without
  // changing hue. The unqualified with_alpha is found through its argument's namespace, oskel.
  EXPECT_EQ(gradient.stops[0].color, with_alpha(kLight.accent, 0.16f));
  EXPECT_EQ(gradient.stops[1].color, with_alpha(kLight.accent, 0.0f));
}

TEST(WindowList, ASecondWindowWithTheSameKeyReplacesTheFirst) {
  auto first = std::make_shared<oskel::WindowHandle>();
  auto second = std::make_shared<oskel::WindowHandle>();
  // The window list is shared by the whole process, and the exact comparison below relies on no
  // earlier test in it having left windows registered.
  kiv::ui::register_window(first, "inbox", true);
  kiv::ui::register_window(std::make_shared<oskel::WindowHandle>(), "note", true);
  kiv::ui::register_window(second, "inbox", false);
  // The replacement goes to the end instead of taking the old place, so "note" now comes first.
  // That window stays listed although the test keeps no handle to it.
  EXPECT_EQ(kiv::ui::registered_window_keys(), (std::vector<std::string>{"note", "inbox"}));
  // The flag waits in each handle until its window opens.
  EXPECT_EQ(second->take_messages().size(), 1u);
  kiv::ui::broadcast_window_flag(true);
  // Taking the messages empties the handle: the one from registration is gone, and the single one
  // here comes from the broadcast.
  EXPECT_EQ(second->take_messages().size(), 1u);
}

TEST(TextUtilities, CountsWordsWithALetterOrDigit) {
  // The dash stands alone between spaces but has no letter or digit, so three words remain.
  EXPECT_EQ(kiv::ui::count_words("hello,  world \u2014 42"), 3u);
  EXPECT_EQ(kiv::ui::count_words(""), 0u);
  // The ideographic space separates words like an ordinary one, and "!!" is not counted.
  EXPECT_EQ(kiv::ui::count_words("\u00e9t\u00e9\u3000\u65e5\u672c !!"), 2u);
}

TEST(TextUtilities, FileUrlsToLocalPaths) {
  const struct {
    const char* url;
    std::optional<std::string> path;
  } cases[] = {
      {"file://", ""},
      {"file:///tmp/%E2%9C%93", "/tmp/\u2713"},
      {"file:///home/a%20b.png", "/home/a b.png"},
      {"file:///tmp/%FF", std::nullopt},
      {"FILE:///x", std::nullopt},
      {"file:///a%2", "/a%2"},
      // The host is no special part: it stays in front of the path.
      {"file://host/x", "host/x"},
      {"file://localhost/etc/x", "localhost/etc/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(kiv::ui::file_url_to_path(c.url), c.path) << c.url;
}

TEST(TextUtilities, TranslatesInTheModelsLanguage) {
  kiv::ui::AppModel model(kiv::ui::AppModelFields{});
  // A model built from default fields speaks English. Getting the key itself back would fail here,
  // so the test also shows that the text table is in place.
  EXPECT_EQ(kiv::ui::ui_text(model, "common.inbox"), "Inbox");
}

}  // namespace
