/*
 * Decodes the first sound track of a file with FFmpeg into mono samples at a wanted rate, and can
 * write them as a 16 kHz, 16-bit WAV file. Packets go to the decoder, its frames through the mixer
 * to the resampler, and each finished sample to the caller's callback, so the sound is never held
 * in memory as a whole. The WAV conversion is one such callback, which also counts the bytes its
 * header needs.
 */
#include "kiv-os/audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "kiv-os/mono_resampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace kiv::os {
namespace {

// FFmpeg's free functions take the address of a pointer and set it to null; the closers pass their
// own parameter for that.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrCloser {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

std::string av_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The file name's extension as a probe hint: none when the name has no dot
// after its first character.
std::string extension_hint(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

// Turns decoded frames into interleaved float and mixes them to mono.
class Mixer {
 public:
  // The converter has the same rate and layout on both sides, so it changes only the sample
  // format, and it is rebuilt when a frame's format, channel count or rate differs from the last
  // one. The channels are averaged: 0.5 and -0.1 give 0.2.
  Result<void> add(const AVFrame& frame, const std::string& path,
                   std::optional<MonoResampler>& resampler, std::uint32_t target_rate,
                   const std::function<void(float)>& emit) {
    const int channels = frame.ch_layout.nb_channels > 0 ? frame.ch_layout.nb_channels : 1;
    if (!m_swr || frame.format != m_format || channels != m_channels ||
        frame.sample_rate != m_rate) {
      SwrContext* swr = nullptr;
      AVChannelLayout layout{};
      if (frame.ch_layout.nb_channels > 0)
        av_channel_layout_copy(&layout, &frame.ch_layout);
      else
        av_channel_layout_default(&layout, 1);
      int made = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, frame.sample_rate, &layout,
                                     AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
      av_channel_layout_uninit(&layout);
      if (made >= 0) made = swr_init(swr);
      if (made < 0) {
        swr_free(&swr);
        return fail(ErrorKind::parse, "couldn't read " + path + ": " + av_text(made));
      }
      m_swr.reset(swr);
      m_format = frame.format;
      m_channels = channels;
      m_rate = frame.sample_rate;
    }
    if (!resampler) resampler.emplace(std::uint32_t(std::max(frame.sample_rate, 0)), target_rate);
    m_buffer.resize(std::size_t(frame.nb_samples) * std::size_t(channels));
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(m_buffer.data());
    const int got =
        swr_convert(m_swr.get(), &out, frame.nb_samples,
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    if (got < 0) return fail(ErrorKind::parse, "couldn't read " + path + ": " + av_text(got));
    for (int i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += m_buffer[std::size_t(i) * channels + c];
      resampler->push(sum / float(channels), emit);
    }
    return {};
  }

 private:
  std::unique_ptr<SwrContext, SwrCloser> m_swr;
  int m_format = -1;
  int m_channels = 0;
  int m_rate = 0;
  std::vector<float> m_buffer;
};

}  // namespace

// Samples are emitted while decoding goes on, so the callback may already have received some when
// an error is returned. The deadline is tested before each packet, so a single slow read can
// overrun it.
Result<void> read_audio_mono(const std::string& path, std::uint32_t target_rate,
                             std::chrono::steady_clock::time_point deadline,
                             const std::function<void(float)>& emit) {
  const auto unreadable = [&](int code) {
    return fail(ErrorKind::parse, "couldn't read " + path + ": " + av_text(code));
  };
  {
    // Opened by hand just for the error: a missing or forbidden file gives an io error with the
    // system's text, while FFmpeg's failures below are reported as parse errors.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(ErrorKind::io, "couldn't open " + path + ": " + std::strerror(errno));
    close(fd);
  }
  AVFormatContext* raw = nullptr;
  const std::string hint = extension_hint(path);
  const AVInputFormat* guessed = hint.empty() ? nullptr : av_find_input_format(hint.c_str());
  int code = avformat_open_input(&raw, path.c_str(), guessed, nullptr);
  // A misleading extension must not make a good file unreadable, so a failed open is repeated with
  // FFmpeg probing the content. The failed call has already freed its context.
  if (code < 0 && guessed) code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (code < 0) return unreadable(code);
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  // Some containers reveal the sample rate only inside their packets, so this must run before the
  // track search tests it.
  code = avformat_find_stream_info(format.get(), nullptr);
  if (code < 0) return unreadable(code);

  int track = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    // Video and subtitle streams have a sample rate of 0 and are passed over; sound tracks after
    // the first match are ignored.
    if (p->codec_id != AV_CODEC_ID_NONE && p->sample_rate > 0) {
      track = int(i);
      break;
    }
  }
  if (track < 0) return fail(ErrorKind::not_found, path + " has no sound");

  const AVCodec* codec = avcodec_find_decoder(format->streams[track]->codecpar->codec_id);
  if (!codec) return unreadable(AVERROR_DECODER_NOT_FOUND);
  std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return unreadable(AVERROR(ENOMEM));
  code = avcodec_parameters_to_context(decoder.get(), format->streams[track]->codecpar);
  if (code >= 0) code = avcodec_open2(decoder.get(), codec, nullptr);
  if (code < 0) return unreadable(code);

  std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
  if (!packet || !frame) return unreadable(AVERROR(ENOMEM));
  std::optional<MonoResampler> resampler;
  Mixer mixer;

  // Every frame the decoder has ready; a damaged packet was already skipped.
  auto drain = [&]() -> Result<void> {
    while (true) {
      const int got = avcodec_receive_frame(decoder.get(), frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return {};
      if (got == AVERROR_INVALIDDATA) continue;
      if (got < 0) return unreadable(got);
      auto added = mixer.add(*frame, path, resampler, target_rate, emit);
      av_frame_unref(frame.get());
      if (!added) return added;
    }
  };

  while (true) {
    if (std::chrono::steady_clock::now() > deadline)
      return fail(ErrorKind::timed_out, path + " took too long to read");
    code = av_read_frame(format.get(), packet.get());
    if (code == AVERROR_EOF) break;
    if (code < 0) return unreadable(code);
    if (packet->stream_index != track) {
      av_packet_unref(packet.get());
      continue;
    }
    code = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    // A damaged packet is dropped and reading goes on, so a flaw costs a piece of sound, not the
    // whole file.
    if (code < 0 && code != AVERROR_INVALIDDATA && code != AVERROR(EAGAIN)) return unreadable(code);
    KIV_TRY(drain());
  }
  avcodec_send_packet(decoder.get(), nullptr);  // the decoder's last frames
  KIV_TRY(drain());
  return {};
}

// NaN becomes silence, and clamping comes before the cast because converting an out-of-range float
// to an integer is undefined. 0.5 scales to 16383.5 and is cut to 16383; -1 gives -32767, so
// -32768 never appears.
std::int16_t pcm16_sample(float v) {
  const float clamped = std::fmax(-1.0f, std::fmin(1.0f, std::isnan(v) ? 0.0f : v));
  const float scaled = std::fmax(-32768.0f, std::fmin(32767.0f, clamped * 32767.0f));
  return std::int16_t(std::trunc(scaled));
}

namespace {

void put32(unsigned char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

void wav_header(unsigned char (&h)[44], std::uint32_t data_size) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the data. One
  // second of sound is 32000 bytes and gives 32036; a sum that would overflow is pinned to the
  // maximum.
  put32(h + 4, data_size > 0xffffffffu - 36 ? 0xffffffffu : data_size + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  h[20] = 1, h[21] = 0;  // PCM
  h[22] = 1, h[23] = 0;  // one channel
  put32(h + 24, 16000);
  put32(h + 28, 32000);
  h[32] = 2, h[33] = 0;
  h[34] = 16, h[35] = 0;
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, data_size);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Opening the output empties it at once, so it must not be the input, and its old content is lost
// even when the conversion fails.
Result<void> convert_to_wav_16k(const std::string& input, const std::string& output) {
  const auto system_error = [](int error) { return fail(ErrorKind::io, std::strerror(error)); };
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(output.c_str(), "wb"));
  if (!file) return system_error(errno);
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);

  auto finish = [&]() -> Result<void> {
    unsigned char header[44];
    wav_header(header, 0);
    // This header with size 0 only holds the place, since the amount of sound is known after
    // decoding; it is overwritten at the end.
    if (std::fwrite(header, 1, 44, file.get()) != 44) return system_error(errno);
    std::uint32_t data_size = 0;
    int write_error = 0;
    auto read = read_audio_mono(
        input, 16000, std::chrono::steady_clock::now() + kConversionReadLimit, [&](float v) {
          // The callback cannot stop the reader, so after a failed write the remaining samples are
          // decoded and ignored, and the first error is kept.
          if (write_error) return;
          const std::int16_t s = pcm16_sample(v);
          const unsigned char bytes[2] = {std::uint8_t(s & 0xff), std::uint8_t((s >> 8) & 0xff)};
          if (std::fwrite(bytes, 1, 2, file.get()) != 2) {
            write_error = errno ? errno : EIO;
            return;
          }
          data_size = data_size > 0xffffffffu - 2 ? 0xffffffffu : data_size + 2;
        });
    if (!read) return read;
    if (write_error) return system_error(write_error);
    if (data_size == 0) return fail(ErrorKind::not_found, input + " has no sound");
    wav_header(header, data_size);
    if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, 44, file.get()) != 44 || std::fflush(file.get()) != 0)
      return system_error(errno ? errno : EIO);
    return {};
  };
  // On success the file is closed by hand because the last write can fail there, and FileCloser
  // would ignore that result. After either failure the output is removed, so no partial file is
  // left to be taken for a whole one.
  auto result = finish();
  if (!result) {
    file.reset();
    std::remove(output.c_str());
  } else if (std::fclose(file.release()) != 0) {
    const int error = errno;
    std::remove(output.c_str());
    return system_error(error);
  }
  return result;
}

}  // namespace kiv::os
