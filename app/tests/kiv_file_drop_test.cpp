// Files dragged from another program onto the running program's note list
// and cards, through a real XDND source on the program's own Xvfb: an image
// and a document become one new note (the image copied into the vault's
// attachments, the document's path in the body), a text file opens in the
// file window, a document let go on a card is linked into that note, and
// files that are gone or folders make no note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kiv_session.h"
#include "x11_testkit/drag_source.h"

namespace kiv::screen_test {
namespace {

namespace fs = std::filesystem;

// A point of the list below its only card: the list itself, not a note row.
constexpr int kListX = 180;
constexpr int kListY = 400;

std::string file_uri(const fs::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string uri_list(const std::vector<fs::path>& paths) {
  std::string list;
  for (const fs::path& path : paths) list += file_uri(path) + "\r\n";
  return list;
}

// The vault's note files, its index and skill files aside.
std::vector<fs::path> note_files(const fs::path& vault) {
  std::vector<fs::path> notes;
  for (const auto& entry : fs::directory_iterator(vault)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".md" && name != "INDEX.md" && name != "SKILL.md")
      notes.push_back(entry.path());
  }
  return notes;
}

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// Pixels of `area` where two captures (of any sizes) differ.
int changed_pixels(const WindowPixels& a, const WindowPixels& b, Area area) {
  int changed = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (x >= int(std::min(a.width, b.width)) || y >= int(std::min(a.height, b.height))) continue;
      const auto at = [x, y](const WindowPixels& p) { return (size_t(y) * p.width + x) * 4; };
      if (!std::equal(&a.rgba[at(a)], &a.rgba[at(a)] + 3, &b.rgba[at(b)])) ++changed;
    }
  return changed;
}

// Pixels of `area` in the accent's bright amber (the hint pill's fill).
int amber_pixels(const WindowPixels& pixels, Area area) {
  int found = 0;
  for (int y = area.top; y < std::min<int>(area.bottom, int(pixels.height)); ++y)
    for (int x = area.left; x < std::min<int>(area.right, int(pixels.width)); ++x) {
      const uint8_t* rgb = &pixels.rgba[(size_t(y) * pixels.width + size_t(x)) * 4];
      if (rgb[0] > 200 && rgb[1] > 140 && rgb[2] < 100) ++found;
    }
  return found;
}

std::string tiny_png() {
  std::vector<uint8_t> rgba(4 * 4 * 4, 0);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 220;
    rgba[i + 3] = 255;
  }
  const auto png = oskel::encode_png({4, 4, rgba});
  return png ? std::string(png->begin(), png->end()) : std::string();
}

// The running program with its note list shown, and files to drag onto it
// from a folder outside the vault.
class KivFileDrop : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_kiv.error().empty()) << m_kiv.error();
    ASSERT_TRUE(m_kiv.width_is(360));
    const std::string geometry = m_kiv.tool({"getwindowgeometry", m_kiv.window()}).value_or("");
    const auto at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &m_left, &m_top), 2);
    // The first frames may come before the list is drawn: wait for the
    // earlier note's card, shown the same way twice in a row.
    std::optional<WindowPixels> last;
    ASSERT_TRUE(eventually([&] {
      auto now = m_kiv.shown();
      if (!now) return false;
      const bool settled = last && changed_pixels(*now, *last, {0, 0, 360, 600}) < 50 &&
                           changed_pixels(*now, plain(*now), {20, 85, 340, 120}) > 500;
      last = std::move(now);
      return settled;
    }));
    m_before = std::move(*last);
  }

  // The capture with every pixel the colour of one of its pixels (by
  // default one of the list's empty middle).
  static WindowPixels plain(const WindowPixels& pixels, size_t x = 180, size_t y = 300) {
    WindowPixels filled = pixels;
    const size_t at = (y * pixels.width + x) * 4;
    for (size_t i = 0; i + 3 < filled.rgba.size(); i += 4)
      std::copy_n(&pixels.rgba[at], 4, &filled.rgba[i]);
    return filled;
  }

  fs::path vault() const { return m_kiv.note().parent_path(); }
  uint32_t id() const { return static_cast<uint32_t>(std::stoul(m_kiv.window())); }

  // Drags `paths` in from another program to (x, y) of the window and lets
  // go there once `over` holds of what the window shows; true once the
  // program said it took them.
  bool drop_at(const std::vector<fs::path>& paths, int x, int y,
               const std::function<bool(const WindowPixels&)>& over, const std::string& png) {
    kiv::testkit::DragSource source(uri_list(paths), m_kiv.display());
    EXPECT_TRUE(source.error().empty()) << source.error();
    // The pointer goes with the drag, as it does under a person's hand.
    if (!m_kiv.move(x, y)) return false;
    source.enter(id(), "text/uri-list");
    source.position(id(), m_left + x, m_top + y);
    const bool taken = eventually([&] {
      source.pump();
      return source.status.has_value();
    });
    if (!taken || source.status != true) return false;
    EXPECT_TRUE(eventually([&] {
      auto now = m_kiv.shown();
      return now && over(*now);
    }));
    m_kiv.save(png);
    source.drop(id());
    return eventually([&] {
             source.pump();
             return source.finished.has_value();
           }) &&
           source.finished == true;
  }

  // Over the list the files are offered as a new note: the list takes the
  // accent tint and the hint pill.
  bool drop_on_list(const std::vector<fs::path>& paths) {
    return drop_at(
        paths, kListX, kListY,
        [this](const WindowPixels& now) {
          return changed_pixels(now, m_before, {0, 130, 360, 400}) > 20'000 &&
                 amber_pixels(now, {0, 380, 360, 470}) > 3'000;
        },
        "kiv_file_drop_hover.png");
  }

  KivSession m_kiv{false, "An earlier note\n"};
  kiv::testkit::TempFolder m_outside;
  WindowPixels m_before;
  int m_left = 0;
  int m_top = 0;
};

TEST_F(KivFileDrop, AnImageAndADocumentDroppedOnTheListBecomeOneNewNote) {
  const std::string png = tiny_png();
  ASSERT_FALSE(png.empty());
  const fs::path image = m_outside.write("photo.png", png);
  const fs::path document = m_outside.write("report 1.pdf", "%PDF-1.4\n");
  ASSERT_TRUE(drop_on_list({image, document}));

  // On disk: one more note, whose body is the document's path and whose one
  // image is a copy of the dropped picture inside the vault's attachments.
  ASSERT_TRUE(eventually([&] { return note_files(vault()).size() == 2; }));
  fs::path added;
  for (const fs::path& note : note_files(vault()))
    if (note != m_kiv.note()) added = note;
  // The writer ends the file with a line break after the body.
  EXPECT_TRUE(eventually([&] { return note_body(added) == document.string() + "\n"; }))
      << read_all(added);
  const auto stored = files_under(vault() / "attachments");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(read_all(stored.front()), png);
  EXPECT_NE(read_all(added).find(stored.front().string()), std::string::npos) << read_all(added);
  EXPECT_EQ(note_body(m_kiv.note()), "An earlier note\n");
  EXPECT_TRUE(fs::exists(image));

  // On screen: the new note is open beside the list, and the earlier note's
  // card has moved down a row under the new one.
  ASSERT_TRUE(m_kiv.width_is(757));
  auto after = m_kiv.shown();
  ASSERT_TRUE(after);
  m_kiv.save("kiv_file_dropped.png");
  EXPECT_GT(changed_pixels(*after, m_before, {20, 130, 340, 170}), 500);
}

TEST_F(KivFileDrop, ATextFileDroppedOnTheListOpensInTheFileWindow) {
  const fs::path text = m_outside.write("plan.txt", "milk\n");
  ASSERT_TRUE(drop_on_list({text}));

  // A second Kiv window shows the file; the vault gains nothing.
  std::string windows;
  EXPECT_TRUE(eventually([&] {
    windows = m_kiv.tool({"search", "--onlyvisible", "--name", "^Kiv$"}).value_or("");
    return std::count(windows.begin(), windows.end(), '\n') == 2;
  }));
  uint32_t file_window = 0;
  for (std::istringstream lines(windows); std::getline(lines, windows);)
    if (windows != m_kiv.window()) file_window = static_cast<uint32_t>(std::stoul(windows));
  ASSERT_NE(file_window, 0u);
  // Drawn, not a bare black frame.
  EXPECT_TRUE(eventually([&] {
    auto shown = m_kiv.shown(file_window);
    return shown && changed_pixels(*shown, plain(*shown, 5, 5),
                                   {0, 0, int(shown->width), int(shown->height)}) > 2'000;
  }));
  m_kiv.save("kiv_file_drop_text.png", file_window);
  EXPECT_EQ(note_files(vault()).size(), 1u);
  EXPECT_EQ(read_all(text), "milk\n");
  EXPECT_TRUE(m_kiv.width_is(360));
}

// Over a note's card the files are for that note: the card shows it is
// the target, and a document let go there is linked at the end of the
// note's text.
TEST_F(KivFileDrop, ADocumentDroppedOnANotesCardIsLinkedIntoThatNote) {
  const fs::path document = m_outside.write("report.pdf", "%PDF-1.4\n");
  const Area card{20, 85, 340, 120};
  ASSERT_TRUE(drop_at(
      {document}, 200, 100,
      [&](const WindowPixels& now) { return changed_pixels(now, m_before, card) > 500; },
      "kiv_file_drop_card_hover.png"));

  EXPECT_TRUE(eventually([&] {
    return note_body(m_kiv.note()) == "An earlier note\n" + document.string() + "\n";
  })) << read_all(m_kiv.note());
  EXPECT_EQ(note_files(vault()).size(), 1u);
  // "Linked report.pdf" at the foot of the window; the note stays closed.
  EXPECT_TRUE(eventually([&] {
    auto now = m_kiv.shown();
    return now && changed_pixels(*now, m_before, {0, 568, 260, 590}) > 200;
  }));
  m_kiv.save("kiv_file_drop_linked.png");
  EXPECT_TRUE(m_kiv.width_is(360));
}

// A picture that is gone, a document that is gone, and a folder: nothing is
// made or changed, and the toast says what could not be done.
TEST_F(KivFileDrop, FilesThatAreGoneAndFoldersMakeNoNote) {
  const fs::path folder = m_outside.path() / "photos";
  fs::create_directories(folder);
  // The toast takes the foot of the window, where the count of notes was.
  const Area foot{0, 568, 260, 590};
  ASSERT_TRUE(drop_on_list({m_outside.path() / "gone.png", m_outside.path() / "gone.pdf"}));
  std::optional<WindowPixels> failed;
  EXPECT_TRUE(eventually([&] {
    failed = m_kiv.shown();
    return failed && changed_pixels(*failed, m_before, foot) > 200;
  }));
  m_kiv.save("kiv_file_drop_gone.png");
  ASSERT_TRUE(failed);
  // A folder: another toast's words there.
  ASSERT_TRUE(drop_on_list({folder}));
  EXPECT_TRUE(eventually([&] {
    auto now = m_kiv.shown();
    return now && changed_pixels(*now, m_before, foot) > 200 &&
           changed_pixels(*now, *failed, foot) > 200;
  }));
  m_kiv.save("kiv_file_drop_folder.png");

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(note_files(vault()).size(), 1u);
  EXPECT_EQ(note_body(m_kiv.note()), "An earlier note\n");
  EXPECT_TRUE(files_under(vault() / "attachments").empty());
  EXPECT_TRUE(m_kiv.width_is(360));
}

}  // namespace
}  // namespace kiv::screen_test
