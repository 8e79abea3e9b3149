// The built-in icon set: every name the windows ask for resolves to one
// lasting record, heavier variants differ only in stroke width, and an
// unknown name gives an icon element that draws nothing.
#include <gtest/gtest.h>

#include <string>

#include "oskel/constructors.h"
#include "oskel/icon_set.h"

namespace oskel {
namespace {

TEST(IconSet, EveryNameTheWindowsUseResolves) {
  // A trailing "-2.2" or "-2.4" selects a stroke width, but the 2 in "lucide-trash-2" or
  // "lucide-undo-2" belongs to the plain name. When a window starts to use another icon, add its
  // full name here.
  const char* names[] = {"lucide-app-window-2.2",
                         "lucide-archive",
                         "lucide-archive-restore",
                         "lucide-arrow-up-right",
                         "lucide-bell",
                         "lucide-check",
                         "lucide-check-2.4",
                         "lucide-chevron-down",
                         "lucide-chevron-left",
                         "lucide-chevron-right",
                         "lucide-chevrons-up-down",
                         "lucide-circle",
                         "lucide-circle-check",
                         "lucide-copy",
                         "lucide-download",
                         "lucide-eraser",
                         "lucide-external-link",
                         "lucide-file",
                         "lucide-folder",
                         "lucide-folder-open",
                         "lucide-folder-open-2.2",
                         "lucide-globe",
                         "lucide-hand",
                         "lucide-image-off",
                         "lucide-image-plus",
                         "lucide-keyboard-2.2",
                         "lucide-loader-circle",
                         "lucide-mic",
                         "lucide-mic-2.2",
                         "lucide-minus",
                         "lucide-moon-2.2",
                         "lucide-mouse-pointer-2",
                         "lucide-palette-2.2",
                         "lucide-panel-left",
                         "lucide-pause",
                         "lucide-pen-line",
                         "lucide-pencil",
                         "lucide-pin",
                         "lucide-pin-off",
                         "lucide-play",
                         "lucide-plus",
                         "lucide-redo-2",
                         "lucide-rotate-ccw",
                         "lucide-search",
                         "lucide-send",
                         "lucide-settings",
                         "lucide-shield-2.2",
                         "lucide-sliders-horizontal-2.2",
                         "lucide-square",
                         "lucide-sun-2.2",
                         "lucide-trash-2",
                         "lucide-type",
                         "lucide-undo-2",
                         "lucide-x",
                         "lucide-x-2.2",
                         "lucide-zoom-in",
                         "lucide-zoom-out"};
  for (const char* name : names) {
    const Icon* icon = find_icon(name);
    // This has to be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(icon, nullptr) << name;
    EXPECT_EQ(icon->name, name);
    EXPECT_EQ(icon->view_size, 24);
    EXPECT_NE(icon->markup.find("stroke-linecap=\"round\""), std::string_view::npos) << name;
    // Compares addresses, not contents: a second lookup must return the same record, so callers
    // can hold the pointer and compare icons by it.
    EXPECT_EQ(find_icon(name), icon) << "one record per name";
  }
}

TEST(IconSet, HeavierVariantIsTheSameDrawingAtItsWidth) {
  const Icon* plain = find_icon("lucide-sun");
  const Icon* heavy = find_icon("lucide-sun-2.2");
  // Both pointers are read below, so the test stops here if either name is missing.
  ASSERT_TRUE(plain && heavy);
  std::string widened(plain->markup);
  // Builds the expected markup from the plain icon. The searched text is 16 characters and its
  // replacement 18, so the position moves on by 18 to continue after what was just written. The
  // closing quote in the search text keeps it from matching a width such as "2.2".
  for (size_t at = 0; (at = widened.find("stroke-width=\"2\"", at)) != std::string::npos;)
    widened.replace(at, 16, "stroke-width=\"2.2\""), at += 18;
  EXPECT_EQ(heavy->markup, widened);
  // A width without a record of its own is not made up on request: 2.3 gives null although 2.2
  // exists.
  EXPECT_EQ(find_icon("lucide-sun-2.3"), nullptr);
}

TEST(IconSet, NamesAreSortedAndUnique) {
  const auto icons = builtin_icons();
  // A strict less-than between neighbours proves both claims at once, because two equal names
  // would fail it just as two swapped ones would.
  for (size_t i = 1; i < icons.size(); ++i) EXPECT_LT(icons[i - 1].name, icons[i].name);
}

TEST(IconElement, ByNameAndUnknownName) {
  const Element known = icon_element("lucide-x", 12).color(kBlack);
  EXPECT_EQ(known.kind, "icon");
  // Extras are optional, so they are checked before the icon inside them is read.
  ASSERT_TRUE(known.extras && known.extras->icon);
  EXPECT_EQ(known.extras->icon->icon, find_icon("lucide-x"));
  EXPECT_EQ(known.extras->icon_tint, kBlack);
  EXPECT_EQ(known.style.width, 12);

  // Capturing has to start before the first lookup of the unknown name, because the message is
  // written only once and the second call stays silent.
  testing::internal::CaptureStderr();
  const Element unknown = icon_element("lucide-no-such", 14);
  const Element again = icon_element("lucide-no-such", 14);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(unknown.kind, "icon");
  EXPECT_EQ(unknown.style.width, 14);
  // Passes both when there are no extras at all and when there are extras without an icon. Either
  // way the element keeps its kind and its width of 14, so the layout still reserves the space.
  EXPECT_FALSE(unknown.extras && unknown.extras->icon);
  EXPECT_NE(said.find("oskel: no built-in icon named \"lucide-no-such\""), std::string::npos);
  // Searches again from one character past the first hit, and finding nothing means the name was
  // printed once. The check above has to hold too, since this one would also pass on empty output.
  EXPECT_EQ(said.find("lucide-no-such", said.find("lucide-no-such") + 1), std::string::npos)
      << "said once";
}

}  // namespace
}  // namespace oskel
