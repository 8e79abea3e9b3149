// WAV bytes from disk or a recording, then the cuts of the samples into
// pieces: the pieces always cover the samples in order, none too long.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio_chunks/audio_chunks.h"
#include "fuzz_check.h"
#include "kiv-speech/speech_audio.h"

namespace {

void check_chunks(const kiv::speech::Audio& audio, std::size_t max) {
  auto chunks = kiv::audio_chunks::split_audio_chunks(audio.samples, audio.rate, max);
  std::size_t next = 0;
  for (const auto& chunk : chunks) {
    kiv::fuzz::check(chunk.start == next, "pieces follow each other");
    kiv::fuzz::check(chunk.length > 0 && chunk.length <= std::max<std::size_t>(max, 1),
                     "pieces fit the limit");
    next += chunk.length;
  }
  kiv::fuzz::check(next == audio.samples.size(), "pieces cover the samples");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  if (size < 2) return 0;
  // The first two bytes pick the piece length, the rest is the file.
  const std::size_t max = (static_cast<std::size_t>(data[0]) << 8 | data[1]) * 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  if (auto audio = speech::decode_wav_file(bytes)) check_chunks(*audio, max);
  if (auto audio = speech::read_speech_wav(bytes)) {
    check_chunks(*audio, max);
    fuzz::check(
        speech::read_speech_wav(speech::encode_wav(audio->samples, audio->rate)).has_value(),
        "an encoded take reads back");
  }
  return 0;
}
