#pragma once
// The user's speech languages from the POSIX locale variables.

#include <string>
#include <vector>

namespace kiv::speech {

// Tags from LANGUAGE, LC_ALL and LANG in that order (each split at ":"),
// codeset and modifier cut, "_" turned into "-", "C" and "POSIX" and repeats
// left out. Reads the environment on every call.
std::vector<std::string> speech_languages_from_env();

}  // namespace kiv::speech
