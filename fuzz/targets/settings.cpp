// The settings file: any text loads (as settings or as damaged), and what is
// saved from it loads again without damage and saves the same.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "kiv-core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  core::LoadedSettings loaded =
      core::parse_settings_text(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string saved = core::settings_file_text(loaded.settings);
  core::LoadedSettings again = core::parse_settings_text(saved);
  fuzz::check(!again.damaged, "saved settings load without damage");
  fuzz::check(core::settings_file_text(again.settings) == saved, "saving again changes nothing");
  return 0;
}
