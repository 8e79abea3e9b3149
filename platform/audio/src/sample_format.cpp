#include "audio/audio_input.h"

namespace kiv::audio {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::i8:
      return "i8";
    case SampleFormat::i16:
      return "i16";
    case SampleFormat::i24:
      return "i24";
    case SampleFormat::i32:
      return "i32";
    case SampleFormat::i64:
      return "i64";
    case SampleFormat::u8:
      return "u8";
    case SampleFormat::u16:
      return "u16";
    case SampleFormat::u32:
      return "u32";
    case SampleFormat::f32:
      return "f32";
    case SampleFormat::f64:
      return "f64";
    case SampleFormat::other:
      return "other";
  }
  return "other";
}

std::size_t sample_format_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::i8:
    case SampleFormat::u8:
      return 1;
    case SampleFormat::i16:
    case SampleFormat::u16:
      return 2;
    case SampleFormat::i32:
    case SampleFormat::u32:
    case SampleFormat::f32:
      return 4;
    case SampleFormat::i64:
    case SampleFormat::f64:
      return 8;
    case SampleFormat::i24:
      return 4;
    case SampleFormat::other:
      return 0;
  }
  return 0;
}

}  // namespace kiv::audio
