#pragma once
// Which font files are installed, found once per process by walking the
// usual font folders and asking `fc-list`, keyed by a normalised file name so
// that the text system can register only the files whose names it wants. And
// which font the desktop uses for "monospace", asked once of `fc-match`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

struct InstalledFontFile {
  std::string key;  // lower-cased file name without spaces and dots
  std::string path;
  bool operator==(const InstalledFontFile&) const = default;
};

struct MonospaceMatch {
  std::string family;
  std::string path;
};

// The key of a font file path: its lower-cased last component without " "
// and "."; nothing unless it ends in .ttf, .otf, .ttc or .otc.
std::optional<std::string> font_file_key(std::string_view path);

// Where the scan looks and what it runs; the process-wide scan fills it from
// the environment.
struct FontScanInputs {
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> home;
  std::optional<std::string> xdg_data_dirs;  // absent: "/usr/local/share:/usr/share"
  std::string fc_list = "fc-list";
};

FontScanInputs font_scan_inputs_from_environment();
std::vector<InstalledFontFile> scan_font_files(const FontScanInputs& inputs);
std::optional<MonospaceMatch> parse_monospace_match(std::string_view output);

// Process-wide, computed on first use; callers on other threads wait for it.
const std::vector<InstalledFontFile>& installed_font_files();
const std::optional<MonospaceMatch>& monospace_match();

// Paths of the installed files matching the fragments, ordered by the first
// fragment each matches (stable).
std::vector<std::string> find_font_files(const std::vector<InstalledFontFile>& files,
                                         const std::vector<std::string_view>& fragments);
std::vector<std::string> find_font_files(const std::vector<std::string_view>& fragments);

}  // namespace oskel
