/*
 * Gathers language tags from the locale variables in order of preference, so "de_AT.UTF-8:en"
 * gives "de-AT" and then "en".
 */
#include "kiv-speech/local/env_languages.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/utf8.h"

namespace kiv::speech {

std::vector<std::string> speech_languages_from_env() {
  std::vector<std::string> tags;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LANG"}) {
    const char* raw = std::getenv(name);
    // One invalid byte discards the whole variable, not just the piece around it.
    if (!raw || !is_valid_utf8(raw)) continue;
    std::string_view value = raw;
    while (true) {
      std::size_t colon = value.find(':');
      std::string_view piece = value.substr(0, colon);
      // Cuts the codeset and modifier, whichever comes first: "sr_RS@latin" becomes "sr_RS".
      piece = piece.substr(0, piece.find_first_of(".@"));
      if (!piece.empty()) {
        std::string tag(piece);
        std::replace(tag.begin(), tag.end(), '_', '-');
        if (tag != "C" && tag != "POSIX" && std::find(tags.begin(), tags.end(), tag) == tags.end())
          tags.push_back(std::move(tag));
      }
      if (colon == std::string_view::npos) break;
      value.remove_prefix(colon + 1);
    }
  }
  return tags;
}

}  // namespace kiv::speech
