#pragma once
// The built-in catalogue text, `local_models.json`, compiled into the program.

#include <string_view>

namespace kiv::speech {

std::string_view local_models_json();

}  // namespace kiv::speech
