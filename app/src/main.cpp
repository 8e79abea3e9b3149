// kiv: start-up. Loads the settings (saving back one-time migrations, and
// keeping a damaged file aside before anything overwrites it) and finds the
// vault folder. The windows come with the UI layers.

#include <cstdio>
#include <string_view>

#include "base/app_identity.h"
#include "base/log.h"
#include "kiv-core/paths.h"
#include "kiv-core/settings.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::printf("kiv %.*s\n", static_cast<int>(kiv::kVersion.size()), kiv::kVersion.data());
      return 0;
    }
  }
  auto path = kiv::core::settings_path();
  kiv::core::LoadedSettings loaded = kiv::core::load_settings(path);
  if (loaded.needs_save || loaded.damaged) {
    if (auto saved = kiv::core::save_settings(loaded.settings, path, loaded.damaged); !saved)
      kiv::log_line(kiv::kKivLogPrefix,
                    "could not save " + path.string() + ": " + saved.error().message);
  }
  std::printf("kiv %.*s: vault %s\n", static_cast<int>(kiv::kVersion.size()), kiv::kVersion.data(),
              kiv::core::vault_dir().c_str());
  return 0;
}
