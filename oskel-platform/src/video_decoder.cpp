/*
 * Decodes a video file through FFmpeg and returns the picture to show for a frame number. open
 * picks the video stream, sets up its codec and works out the frame interval and duration; picture
 * then feeds packets to the codec and turns the time stamps of the frames into frame numbers.
 * Decoding runs one frame past the wanted number, because only the next frame tells how long the
 * current picture holds. An earlier number seeks back to the start and decodes forward again, so
 * rising numbers are the cheap order. Pictures leave as NV12 or BGRA with no padding between rows.
 */
#include "oskel-platform/video_decoder.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace oskel {
namespace {

using kiv::ErrorKind;

// FFmpeg's free functions take the address of a pointer and null it. In these four deleters that
// is the by-value parameter, so unique_ptr's own pointer isn't touched.
struct FormatClose {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

std::string av_text(int code) {
  char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buffer, sizeof buffer);
  return buffer;
}

kiv::Error decode_error(const std::filesystem::path& path, const std::string& what) {
  return kiv::Error{ErrorKind::invalid_input, "video " + path.string() + ": " + what};
}

// Planar 4:2:0 to NV12 (chroma interleaved), cut to even dimensions.
DecodedPicture nv12_from_planar(const AVFrame& f, std::uint32_t w, std::uint32_t h) {
  DecodedPicture out;
  out.width = w;
  out.height = h;
  out.plane0.resize(std::size_t{w} * h);
  // Needs even w and h. A 640 by 360 picture has 230400 bytes of luma and 115200 of chroma: 180
  // rows of 320 pairs, each row again 640 bytes long.
  out.plane1.resize(std::size_t{w} * h / 2);
  // Copied row by row, since linesize may exceed w through padding or be negative for a picture
  // stored bottom-up; ptrdiff_t keeps the offset signed.
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(&out.plane0[std::size_t{y} * w], f.data[0] + std::ptrdiff_t{y} * f.linesize[0], w);
  for (std::uint32_t y = 0; y < h / 2; ++y) {
    const std::uint8_t* u = f.data[1] + std::ptrdiff_t{y} * f.linesize[1];
    const std::uint8_t* v = f.data[2] + std::ptrdiff_t{y} * f.linesize[2];
    std::uint8_t* row = &out.plane1[std::size_t{y} * w];
    for (std::uint32_t x = 0; x < w / 2; ++x) {
      row[2 * x] = u[x];
      row[2 * x + 1] = v[x];
    }
  }
  return out;
}

DecodedPicture nv12_copy(const AVFrame& f, std::uint32_t w, std::uint32_t h) {
  DecodedPicture out;
  out.width = w;
  out.height = h;
  out.plane0.resize(std::size_t{w} * h);
  out.plane1.resize(std::size_t{w} * h / 2);
  for (std::uint32_t y = 0; y < h; ++y)
    std::memcpy(&out.plane0[std::size_t{y} * w], f.data[0] + std::ptrdiff_t{y} * f.linesize[0], w);
  // The chroma is interleaved already, so w / 2 pairs fill w bytes and half the rows hold it all.
  for (std::uint32_t y = 0; y < h / 2; ++y)
    std::memcpy(&out.plane1[std::size_t{y} * w], f.data[1] + std::ptrdiff_t{y} * f.linesize[1], w);
  return out;
}

// Four bytes a pixel; `swap` exchanges red and blue (RGBA to BGRA).
DecodedPicture bgra_copy(const AVFrame& f, std::uint32_t w, std::uint32_t h, bool swap) {
  DecodedPicture out;
  out.width = w;
  out.height = h;
  out.encoding = FrameEncoding::bgra;
  out.plane0.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    std::uint8_t* row = &out.plane0[std::size_t{y} * w * 4];
    std::memcpy(row, f.data[0] + std::ptrdiff_t{y} * f.linesize[0], std::size_t{w} * 4);
    if (swap)
      for (std::uint32_t x = 0; x < w; ++x) std::swap(row[4 * x], row[4 * x + 2]);
  }
  return out;
}

kiv::Result<DecodedPicture> convert(const AVFrame& f) {
  const auto format = static_cast<AVPixelFormat>(f.format);
  // YUVJ420P means full range by the format itself, even when the frame leaves color_range unset.
  const bool full = f.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P;
  const bool yuv =
      format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_NV12;
  // NV12 needs even dimensions: an odd last row or column is left out.
  const auto w = static_cast<std::uint32_t>(yuv ? f.width & ~1 : f.width);
  const auto h = static_cast<std::uint32_t>(yuv ? f.height & ~1 : f.height);
  // Checked after the rounding: a 4:2:0 picture one pixel wide has become 0 wide and ends here.
  if (w < 1 || h < 1) return kiv::fail(ErrorKind::invalid_input, "empty video picture");
  DecodedPicture out;
  if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
    out = nv12_from_planar(f, w, h);
  } else if (format == AV_PIX_FMT_NV12) {
    out = nv12_copy(f, w, h);
  } else if (format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGBA) {
    return bgra_copy(f, w, h, format == AV_PIX_FMT_RGBA);
  } else {
    const char* name = av_get_pix_fmt_name(format);
    return kiv::fail(ErrorKind::unsupported,
                     std::string("unsupported video pixel format ") + (name ? name : "?"));
  }
  // Only the YUV formats get this far, as BGRA has returned above. Matrix and transfer are 1 for
  // BT.709 and 0 for anything else, an unspecified value included.
  out.encoding = full ? FrameEncoding::nv12_full : FrameEncoding::nv12_video;
  out.matrix = f.colorspace == AVCOL_SPC_BT709 ? 1 : 0;
  out.transfer = f.color_trc == AVCOL_TRC_BT709 ? 1 : 0;
  return out;
}

}  // namespace

struct VideoDecoder::Parts {
  std::filesystem::path path;
  std::unique_ptr<AVFormatContext, FormatClose> format;
  std::unique_ptr<AVCodecContext, CodecFree> codec;
  std::unique_ptr<AVFrame, FrameFree> frame = std::unique_ptr<AVFrame, FrameFree>(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet =
      std::unique_ptr<AVPacket, PacketFree>(av_packet_alloc());
  int stream = -1;
  AVRational time_base{1, 1};
  std::int64_t start = 0;  // the stream's first time stamp
  double interval = 0;
  double duration = 0;
  // Set when the file gives no more packets, though the codec may still hold frames. drained
  // follows once those are out too.
  bool input_ended = false;
  bool drained = false;
  // The newest picture decoded so far and its frame number.
  std::optional<std::int64_t> current;
  std::optional<DecodedPicture> picture;
  // The frame decoded after it, which shows from a later frame number.
  std::optional<std::pair<std::int64_t, DecodedPicture>> ahead;

  std::int64_t index_of(const AVFrame& f) const {
    std::int64_t ts = f.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f.pts;
    // A frame without a time stamp counts as the one after current. That holds because picture
    // moves ahead into current before it decodes another frame.
    if (ts == AV_NOPTS_VALUE) return current ? *current + 1 : 0;
    const double seconds = static_cast<double>(ts - start) * av_q2d(time_base);
    // Rounding absorbs the coarseness of the time base: with an interval of 0.04, a stamp at
    // 0.0799 s comes to 1.9975 and gives frame 2, where cutting off would give 1.
    return static_cast<std::int64_t>(std::llround(seconds / interval));
  }

  // The next decoded frame; false at the end of the stream.
  kiv::Result<bool> next_frame() {
    while (true) {
      const int got = avcodec_receive_frame(codec.get(), frame.get());
      if (got == 0) return true;
      if (got == AVERROR_EOF) {
        drained = true;
        return false;
      }
      if (got != AVERROR(EAGAIN)) return std::unexpected(decode_error(path, av_text(got)));
      if (input_ended) {
        drained = true;
        return false;
      }
      const int read = av_read_frame(format.get(), packet.get());
      // A read error is handled like the end of the file. The null packet switches the codec to
      // draining, so frames it held back for reordering still come out.
      if (read < 0) {
        input_ended = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == stream) {
        // The codec has just asked for input with EAGAIN. It keeps its own reference to the data,
        // so the packet is released here whether or not the send worked.
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN))
          return std::unexpected(decode_error(path, av_text(sent)));
      } else {
        av_packet_unref(packet.get());
      }
    }
  }

  kiv::Result<void> rewind() {
    const int sought = av_seek_frame(format.get(), stream, start, AVSEEK_FLAG_BACKWARD);
    if (sought < 0) return std::unexpected(decode_error(path, av_text(sought)));
    // Has to follow the seek: the codec still holds frames from the old place and, once drained,
    // takes no packets until it is flushed.
    avcodec_flush_buffers(codec.get());
    input_ended = drained = false;
    // If current stayed, frames without time stamps would be counted on from the old place.
    current.reset();
    picture.reset();
    ahead.reset();
    return {};
  }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}
VideoDecoder::~VideoDecoder() = default;

kiv::Result<std::unique_ptr<VideoDecoder>> VideoDecoder::open(const std::filesystem::path& path) {
  auto parts = std::make_unique<Parts>();
  parts->path = path;
  if (!parts->frame || !parts->packet) return kiv::fail(ErrorKind::io, "out of memory");
  AVFormatContext* raw = nullptr;
  if (const int opened = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); opened < 0)
    return std::unexpected(decode_error(path, av_text(opened)));
  // Ownership starts only here, since avformat_open_input frees the context itself when it fails.
  parts->format.reset(raw);
  if (const int found = avformat_find_stream_info(raw, nullptr); found < 0)
    return std::unexpected(decode_error(path, av_text(found)));
  const AVCodec* codec = nullptr;
  parts->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (parts->stream < 0 || !codec) return std::unexpected(decode_error(path, "no video stream"));
  const AVStream* stream = raw->streams[parts->stream];
  parts->codec.reset(avcodec_alloc_context3(codec));
  if (!parts->codec) return kiv::fail(ErrorKind::io, "out of memory");
  if (const int copied = avcodec_parameters_to_context(parts->codec.get(), stream->codecpar);
      copied < 0)
    return std::unexpected(decode_error(path, av_text(copied)));
  if (const int opened = avcodec_open2(parts->codec.get(), codec, nullptr); opened < 0)
    return std::unexpected(decode_error(path, av_text(opened)));
  parts->time_base = stream->time_base;
  parts->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return std::unexpected(decode_error(path, "no frame rate"));
  // A rate of 25/1 gives 0.04 s and 30000/1001 about 0.03337 s. The checks above keep this from
  // dividing by zero.
  parts->interval = 1.0 / av_q2d(rate);
  // Three sources in turn: the stream's duration in its own time base, the container's in
  // AV_TIME_BASE units, then the frame count. 450000 units of 1/90000 s make 5 s, as do 125 frames
  // of 0.04 s.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    parts->duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  } else if (raw->duration != AV_NOPTS_VALUE && raw->duration > 0) {
    parts->duration = static_cast<double>(raw->duration) / AV_TIME_BASE;
  } else if (stream->nb_frames > 0) {
    parts->duration = static_cast<double>(stream->nb_frames) * parts->interval;
  }
  // Written as a negation so that NaN fails along with 0.
  if (!(parts->duration > 0)) return std::unexpected(decode_error(path, "no duration"));
  return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(parts)));
}

double VideoDecoder::duration() const {
  return m_parts->duration;
}

double VideoDecoder::frame_interval() const {
  return m_parts->interval;
}

kiv::Result<DecodedPicture> VideoDecoder::picture(std::int64_t index) {
  Parts& p = *m_parts;
  // Only a lower number rewinds; asking for the same one again is answered from the kept picture.
  if (p.current && index < *p.current) KIV_TRY(p.rewind());
  while (true) {
    if (p.ahead) {
      // If the stream has frames 4 and 7 and 5 is asked for, 4 becomes current, 7 waits in ahead
      // and the loop stops. 6 is then answered without decoding, and 7 moves ahead into current.
      if (p.ahead->first > index) break;
      p.current = p.ahead->first;
      p.picture = std::move(p.ahead->second);
      p.ahead.reset();
      continue;
    }
    if (p.drained) break;
    const bool got = KIV_TRY(p.next_frame());
    if (!got) break;
    // Read before av_frame_unref, which resets the frame's time stamps along with its data.
    const std::int64_t at = p.index_of(*p.frame);
    auto converted = convert(*p.frame);
    av_frame_unref(p.frame.get());
    if (!converted) return std::unexpected(decode_error(p.path, converted.error().message));
    p.ahead.emplace(at, std::move(*converted));
  }
  // Returned as a copy, as the kept picture may be asked for again. Once the stream has drained,
  // the last picture answers every higher number.
  if (p.picture) return *p.picture;
  // A stream whose first picture comes later than asked shows that one.
  if (p.ahead) return p.ahead->second;
  return std::unexpected(decode_error(p.path, "no picture"));
}

}  // namespace oskel
