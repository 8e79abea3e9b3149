/*
 * Tests how an application icon is found and loaded, against a throwaway tree of XDG data folders.
 * The fixture points the XDG variables at that tree, and its helpers fill it with PNG icons and a
 * desktop entry. The tests go from the folder list, through the choice of a theme icon by size, to
 * loading from desktop entries and plain image files.
 */
#include "oskel-image/app_icon.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "image_fixtures.h"

namespace oskel {
namespace {

namespace fs = std::filesystem;

class AppIcon : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree.
    // Clearing it first removes what an earlier aborted run may have left.
    root = fs::temp_directory_path() / ("oskel-icons-" + std::to_string(::getpid()));
    fs::remove_all(root);
    setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
    // The value reads ":<root>/sys::", so it has empty pieces at both ends for
    // DataFoldersSkipEmptyPieces to check.
    setenv("XDG_DATA_DIRS", (":" + (root / "sys").string() + "::").c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(root);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
  }
  // A w × w PNG icon named `name` in `folder` of the hicolor theme.
  fs::path icon(const std::string& data, const std::string& folder, std::uint32_t w,
                const std::string& name = "app") {
    const fs::path dir = root / data / "icons/hicolor" / folder / "apps";
    fs::create_directories(dir);
    const fs::path file = dir / (name + ".png");
    test::write_file(file, test::encode_png(w, w, std::vector<std::uint8_t>(w * w * 4, 255)));
    return file;
  }
  // The same file is rewritten on each call, so an entry must be loaded before the next one is
  // made.
  fs::path entry(const std::string& text) {
    fs::create_directories(root);
    const fs::path file = root / "app.desktop";
    test::write_file(file, test::bytes_of(text));
    return file;
  }
  fs::path root;
};

TEST_F(AppIcon, DataFoldersSkipEmptyPieces) {
  const auto folders = xdg_data_folders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], root / "home");
  EXPECT_EQ(folders[1], root / "sys");
}

TEST_F(AppIcon, SizePicks) {
  icon("sys", "16x16", 16);
  const fs::path s32 = icon("sys", "32x32", 32);
  // A 48 pixel folder at scale 2 counts as 96 pixels, which is why it serves a request for 64
  // while 32 is too small.
  const fs::path s96 = icon("sys", "48x48@2", 48);
  // The image is just 8 pixels wide, so its being chosen for 200 shows that the folder's name
  // decides.
  const fs::path scalable = icon("sys", "scalable", 8);
  // These three folder names give no usable size, and no lookup below may return their icons.
  icon("sys", "symbolic", 8);
  icon("sys", "x32", 8);
  icon("sys", "32xfoo@bar", 8);
  const auto folders = xdg_data_folders();
  EXPECT_EQ(find_theme_icon(folders, "app", 24), s32);
  EXPECT_EQ(find_theme_icon(folders, "app", 64), s96);
  EXPECT_EQ(find_theme_icon(folders, "app", 200), scalable);
  // Two steps up from the file's folder name the scalable folder itself. With it gone, no icon
  // reaches 200 and the largest one is expected.
  fs::remove_all(scalable.parent_path().parent_path());
  EXPECT_EQ(find_theme_icon(folders, "app", 200), s96);
}

TEST_F(AppIcon, EarlierFolderWinsUpwardLaterWinsAsLargest) {
  const fs::path home = icon("home", "32x32", 32);
  const fs::path sys = icon("sys", "32x32", 32);
  const auto folders = xdg_data_folders();
  EXPECT_EQ(find_theme_icon(folders, "app", 32), home);
  // Neither icon reaches 100, and between equally large ones the later folder is expected.
  EXPECT_EQ(find_theme_icon(folders, "app", 100), sys);
}

TEST_F(AppIcon, DesktopEntries) {
  icon("sys", "32x32", 32, "myapp");
  // Covers a commented-out key, spaces around the equals sign, and a name written with its .png
  // ending.
  auto found = load_app_icon(entry("[Desktop Entry]\n# Icon=no\nIcon = myapp.png\n").string(), 24);
  ASSERT_TRUE(found) << found.error().message;
  // The icon keeps its own 32 pixels although 24 were asked for.
  EXPECT_EQ(found->width, 32u);

  fs::create_directories(root / "sys/pixmaps");
  test::write_file(root / "sys/pixmaps/pix.png",
                   test::encode_png(4, 4, std::vector<std::uint8_t>(64)));
  EXPECT_EQ(load_app_icon(entry("[Desktop Entry]\nIcon=pix\n").string(), 24)->width, 4u);

  // Wrong group, translated key, empty value, missing absolute file and unknown name must all give
  // the same message, which names the desktop file and not the icon.
  for (const char* text :
       {"[Other]\nIcon=myapp\n", "[Desktop Entry]\nIcon[fr]=myapp\n", "[Desktop Entry]\nIcon=\n",
        "[Desktop Entry]\nIcon=/nonexistent.png\n", "[Desktop Entry]\nIcon=nothing-here\n"}) {
    const fs::path file = entry(text);
    auto r = load_app_icon(file.string(), 24);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, "no icon for " + file.string());
  }
  auto missing = load_app_icon((root / "gone.desktop").string(), 24);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no icon for " + (root / "gone.desktop").string());
}

TEST_F(AppIcon, IconFiles) {
  // The values just outside the accepted range at either end.
  for (std::uint32_t size : {0u, 1025u}) {
    auto r = load_app_icon("whatever.png", size);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "app icon size must be 1..=1024 pixels");
  }
  fs::create_directories(root);
  const fs::path big = root / "big.png";
  // One pixel over the limit on one side is enough to be refused, even with the other side small.
  test::write_file(big, test::encode_png(1025, 16, std::vector<std::uint8_t>(1025 * 16 * 4)));
  EXPECT_EQ(load_app_icon(big.string(), 1).error().message,
            big.string() + " is too large for an icon");
  const fs::path svg = root / "logo.svg";
  test::write_file(
      svg, test::bytes_of("<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48'/>"));
  auto drawn = load_app_icon(svg.string(), 256);
  ASSERT_TRUE(drawn) << drawn.error().message;
  // The 48 unit drawing is rendered at the requested size, unlike the PNG icons above.
  EXPECT_EQ(drawn->width, 256u);
  const fs::path text = root / "notes.txt";
  test::write_file(text, test::bytes_of("hello"));
  auto r = load_app_icon(text.string(), 16);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with(text.string() + ": ")) << r.error().message;
}

}  // namespace
}  // namespace oskel
