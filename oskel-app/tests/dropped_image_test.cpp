// Picking the image a window takes from dropped paths: inside the folder,
// by whole path components, following links, and an image by its name.

#include "oskel-app/dropped_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

bool ends_png(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.ends_with(".png");
}

TEST(DroppedImage, TheFirstImageInsideTheFolderIsPicked) {
  kiv::testkit::TempFolder temp;
  const auto vault = temp.path() / "vault";
  const auto inside = temp.write("vault/a/shot.PNG", "x").string();
  const auto text = temp.write("vault/notes.txt", "x").string();
  const auto outside = temp.write("vault-old/shot.png", "x").string();
  const auto missing = (vault / "gone.png").string();
  const auto dotted = (vault / ".." / "vault-old" / "shot.png").string();
  std::filesystem::create_directory_symlink(temp.path() / "vault-old", vault / "link");
  const auto linked = (vault / "link" / "shot.png").string();

  const struct {
    std::vector<std::string> paths;
    std::optional<std::string> picked;
  } cases[] = {
      {{outside, inside}, inside}, {{text, missing, dotted, inside}, inside},
      {{linked}, std::nullopt},  // the link leads out of the folder
      {{text}, std::nullopt},      {{}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(first_image_inside(c.paths, vault, ends_png), c.picked) << c.paths.size();
  EXPECT_FALSE(path_lies_inside(vault, vault));
  EXPECT_FALSE(path_lies_inside(inside, temp.path() / "no-such-folder"));
}

}  // namespace
}  // namespace oskel
