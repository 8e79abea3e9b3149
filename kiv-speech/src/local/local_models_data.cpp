// The built-in local model catalogue, data/local_models.json, pulled in by
// the assembler. Revisions and digests are all zeros until the real values
// are supplied: see kiv-speech/README.md.

#include "local/local_models_data.h"

__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    "kiv_speech_local_models_start:\n"
    ".incbin \"" KIV_LOCAL_MODELS_JSON
    "\"\n"
    "kiv_speech_local_models_end:\n"
    ".byte 0\n"
    ".previous\n");

extern "C" const char kiv_speech_local_models_start[];
extern "C" const char kiv_speech_local_models_end[];

namespace kiv::speech {

std::string_view local_models_json() {
  return {kiv_speech_local_models_start,
          static_cast<std::size_t>(kiv_speech_local_models_end - kiv_speech_local_models_start)};
}

}  // namespace kiv::speech
