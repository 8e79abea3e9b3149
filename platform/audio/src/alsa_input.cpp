/*
 * Lists ALSA capture devices, picks a configuration for one and records from it on a separate
 * thread. Device names come from ALSA's hint list; an id from there is opened once to choose
 * format, rate and channels, and again to build the stream. The format table links both steps: it
 * ranks the formats when choosing and maps the choice back to ALSA's own when building. A built
 * stream owns the open device, and after start() its thread hands blocks to the data callback
 * until the stream is destroyed or an error ends the loop.
 */
#include <alsa/asoundlib.h>

#include <array>
#include <atomic>
#include <thread>
#include <utility>

#include "alsa_pcm.h"
#include "audio/audio_input.h"

namespace kiv::audio {

namespace {

struct HintsDeleter {
  void operator()(void** hints) const { snd_device_name_free_hint(hints); }
};

// ALSA returns a malloc'd copy that the caller must free. A hint without this key gives an empty
// string.
std::string take_hint(void* hint, const char* key) {
  char* value = snd_device_name_get_hint(hint, key);
  if (value == nullptr) return {};
  std::string text(value);
  std::free(value);
  return text;
}

struct Hint {
  std::string id;
  std::string description;
  bool can_capture = false;
};

// Asks for the PCM hints of all cards (-1). A failed query gives an empty list, so callers see no
// devices rather than an error.
std::vector<Hint> pcm_hints() {
  void** raw = nullptr;
  std::vector<Hint> hints;
  if (snd_device_name_hint(-1, "pcm", &raw) < 0 || raw == nullptr) return hints;
  std::unique_ptr<void*, HintsDeleter> owned(raw);
  // The array ends with a null pointer; there is no count.
  for (void** at = raw; *at != nullptr; ++at) {
    Hint hint{take_hint(*at, "NAME"), take_hint(*at, "DESC"), false};
    std::string io = take_hint(*at, "IOID");
    // ALSA leaves IOID out when a PCM works in both directions, so an empty value counts as able
    // to capture.
    hint.can_capture = io.empty() || io == "Input";
    if (!hint.id.empty()) hints.push_back(std::move(hint));
  }
  return hints;
}

// Descriptions may run over two lines ("Card, Device\nUse"); one line reads
// better as a device name.
std::string device_name(const Hint& hint) {
  if (hint.description.empty()) return hint.id;
  std::string name;
  for (char c : hint.description) {
    if (c == '\n') {
      name += ", ";
    } else {
      name += c;
    }
  }
  return name;
}

// Looks the name up in ALSA's configuration tree without opening a device. The update comes first
// because snd_config is null until the tree has been loaded.
bool pcm_is_defined(const char* id) {
  if (snd_config_update() < 0 || snd_config == nullptr) return false;
  snd_config_t* node = nullptr;
  return snd_config_search(snd_config, (std::string("pcm.") + id).c_str(), &node) >= 0;
}

struct FormatChoice {
  snd_pcm_format_t alsa;
  SampleFormat format;
};

// The formats we read directly, in the order we prefer them, then those we
// can name but not use.
constexpr std::array<FormatChoice, 14> kFormats = {{
    {SND_PCM_FORMAT_S16, SampleFormat::i16},
    {SND_PCM_FORMAT_FLOAT, SampleFormat::f32},
    {SND_PCM_FORMAT_S32, SampleFormat::i32},
    {SND_PCM_FORMAT_U8, SampleFormat::u8},
    {SND_PCM_FORMAT_S8, SampleFormat::i8},
    {SND_PCM_FORMAT_U16, SampleFormat::u16},
    {SND_PCM_FORMAT_U32, SampleFormat::u32},
    {SND_PCM_FORMAT_FLOAT64, SampleFormat::f64},
    {SND_PCM_FORMAT_S24, SampleFormat::i24},
    {SND_PCM_FORMAT_S24_3LE, SampleFormat::i24},
    {SND_PCM_FORMAT_U24, SampleFormat::other},
    {SND_PCM_FORMAT_U24_3LE, SampleFormat::other},
    {SND_PCM_FORMAT_S20, SampleFormat::other},
    {SND_PCM_FORMAT_S20_3LE, SampleFormat::other},
}};

struct HwParamsDeleter {
  void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsDeleter>;

HwParams new_hw_params() {
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_malloc(&params);
  return HwParams(params);
}

std::string lower_format_name(snd_pcm_format_t format) {
  const char* name = snd_pcm_format_name(format);
  std::string out = name != nullptr ? name : "unknown";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads what the open device can do without installing a configuration on it. A device that offers
// both S16 and FLOAT gets i16, since the first match in kFormats wins.
Result<InputConfig> choose_config(snd_pcm_t* pcm) {
  HwParams params = new_hw_params();
  if (!params) return fail(ErrorKind::internal, "out of memory");
  int error = snd_pcm_hw_params_any(pcm, params.get());
  if (error < 0) return fail(ErrorKind::io, alsa_error_text(error));

  InputConfig config;
  std::optional<FormatChoice> chosen;
  for (const FormatChoice& choice : kFormats) {
    if (snd_pcm_hw_params_test_format(pcm, params.get(), choice.alsa) == 0) {
      chosen = choice;
      break;
    }
  }
  if (chosen) {
    config.format = chosen->format;
    // Several ALSA formats share the value "other", so the name is taken from ALSA to keep them
    // apart, such as "s20_3le".
    config.format_name = chosen->format == SampleFormat::other ? lower_format_name(chosen->alsa)
                                                               : sample_format_name(chosen->format);
  } else {
    snd_pcm_format_t first = SND_PCM_FORMAT_UNKNOWN;
    snd_pcm_format_mask_t* mask = nullptr;
    // This storage is on the stack and lasts until the function returns, so it is not freed.
    snd_pcm_format_mask_alloca(&mask);
    snd_pcm_hw_params_get_format_mask(params.get(), mask);
    for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f) {
      if (snd_pcm_format_mask_test(mask, static_cast<snd_pcm_format_t>(f))) {
        first = static_cast<snd_pcm_format_t>(f);
        break;
      }
    }
    config.format = SampleFormat::other;
    config.format_name = lower_format_name(first);
  }

  // 48 kHz when offered (what speech hardware runs at natively), else the
  // nearest rate the device has.
  unsigned rate = 48000;
  if (snd_pcm_hw_params_test_rate(pcm, params.get(), rate, 0) != 0) {
    // Setting a rate narrows the parameter space, so the search runs on a copy and the channel
    // limits below are read from the full space.
    HwParams probe = new_hw_params();
    snd_pcm_hw_params_copy(probe.get(), params.get());
    int dir = 0;
    if (snd_pcm_hw_params_set_rate_near(pcm, probe.get(), &rate, &dir) < 0) {
      return fail(ErrorKind::unsupported, "stream type not supported");
    }
  }
  unsigned min_channels = 0;
  unsigned max_channels = 0;
  snd_pcm_hw_params_get_channels_min(params.get(), &min_channels);
  snd_pcm_hw_params_get_channels_max(params.get(), &max_channels);
  // Stereo if the device allows it, else the nearest limit: a range of 1 to 1 gives 1, and 4 to 8
  // gives 4. Raising both limits to at least 1 keeps the result from being zero.
  unsigned channels = std::clamp(2u, std::max(min_channels, 1u), std::max(max_channels, 1u));
  config.channels = static_cast<uint16_t>(std::min(channels, 0xFFFFu));
  config.rate = rate;
  return config;
}

// Both callbacks run on the capture thread and must hold a function. The stream must not be
// destroyed from inside one of them, because the destructor joins that thread.
class AlsaStream final : public InputStream {
 public:
  AlsaStream(PcmHandle pcm, std::size_t frame_bytes, snd_pcm_uframes_t period, DataCallback on_data,
             ErrorCallback on_error)
      : m_pcm(std::move(pcm)),
        m_frame_bytes(frame_bytes),
        m_period(period),
        m_on_data(std::move(on_data)),
        m_on_error(std::move(on_error)) {}

  ~AlsaStream() override {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    // m_pcm closes the device after the thread no longer reads from it.
  }

  Result<void> start() override {
    // EBADFD means the PCM is not in a state that can be started, for example already running, so
    // the thread is started all the same. Call this once per stream: assigning over a running
    // std::thread ends the program.
    int error = snd_pcm_start(m_pcm.get());
    if (error < 0 && error != -EBADFD) return fail(ErrorKind::io, alsa_error_text(error));
    m_thread = std::thread([this] { capture_loop(); });
    return {};
  }

 private:
  void report(int error) {
    StreamError stream_error;
    stream_error.kind =
        is_device_gone(error) ? StreamError::Kind::device_not_available : StreamError::Kind::other;
    stream_error.description = alsa_error_text(error);
    m_on_error(stream_error);
  }

  void capture_loop() {
    // Holds one period and is reused for each read, so the data callback must copy what it wants
    // to keep.
    std::vector<std::byte> block(m_period * m_frame_bytes);
    while (!m_stop) {
      // The 20 ms limit lets the loop look at m_stop even when no audio arrives, which keeps the
      // destructor's join short. A negative result falls through to the read, whose own return
      // value decides what happens next.
      int ready = snd_pcm_wait(m_pcm.get(), 20);
      if (ready == 0) continue;
      snd_pcm_sframes_t frames = snd_pcm_readi(m_pcm.get(), block.data(), m_period);
      if (frames == -EAGAIN) continue;
      // EPIPE is an overrun and ESTRPIPE a suspended device. Recovery can leave the PCM prepared
      // but not running, so capture is started again. If recovery fails, the error is reported
      // below.
      if (frames == -EPIPE || frames == -ESTRPIPE) {
        // An overrun loses a little audio; carry on recording.
        if (snd_pcm_recover(m_pcm.get(), static_cast<int>(frames), 1) >= 0) {
          snd_pcm_start(m_pcm.get());
          continue;
        }
      }
      if (frames < 0) {
        report(static_cast<int>(frames));
        // The error is reported before this decision, so the owner hears of it whether or not
        // capture goes on. snd_pcm_recover handles only EINTR, EPIPE and ESTRPIPE and returns
        // other codes unchanged, which ends the thread.
        if (is_device_gone(static_cast<int>(frames)) ||
            snd_pcm_recover(m_pcm.get(), static_cast<int>(frames), 1) < 0) {
          return;
        }
        continue;
      }
      if (frames > 0) {
        // A read may return fewer frames than a period, so the span covers just the bytes that
        // were filled.
        m_on_data(std::span<const std::byte>(block.data(),
                                             static_cast<std::size_t>(frames) * m_frame_bytes));
      }
    }
  }

  PcmHandle m_pcm;
  std::size_t m_frame_bytes;
  snd_pcm_uframes_t m_period;
  DataCallback m_on_data;
  ErrorCallback m_on_error;
  // Written by the destroying thread and read by the capture thread, hence atomic.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Formats that cannot be recorded give UNKNOWN: "other" stands for several ALSA formats at once,
// and i64 has no row in the table.
snd_pcm_format_t alsa_format(const InputConfig& config) {
  for (const FormatChoice& choice : kFormats) {
    if (choice.format == config.format && choice.format != SampleFormat::other) return choice.alsa;
  }
  return SND_PCM_FORMAT_UNKNOWN;
}

class AlsaInput final : public AudioInput {
 public:
  explicit AlsaInput(AlsaOptions options) : m_options(options) {}

  std::optional<InputDevice> default_input_device() override {
    for (const Hint& hint : pcm_hints()) {
      if (hint.id == "default") return InputDevice{hint.id, device_name(hint)};
    }
    // A PCM can be defined in the configuration yet missing from the hints; it then has no
    // description, so the id serves as its name.
    if (pcm_is_defined("default")) return InputDevice{"default", "default"};
    return std::nullopt;
  }

  std::vector<InputDevice> input_devices() override {
    std::vector<InputDevice> devices;
    for (const Hint& hint : pcm_hints()) {
      // "null" only ever yields silence: never a microphone.
      if (!hint.can_capture || hint.id == "null") continue;
      devices.push_back(InputDevice{hint.id, device_name(hint)});
    }
    return devices;
  }

  Result<InputConfig> default_input_config(const InputDevice& device) override {
    // The device is open only for this query and closes on return, so build_input_stream has to
    // open it again.
    PcmHandle pcm = KIV_TRY(open_capture_pcm(device.id, m_options.open_timeout));
    return choose_config(pcm.get());
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(const InputDevice& device,
                                                          const InputConfig& config,
                                                          DataCallback on_data,
                                                          ErrorCallback on_error) override {
    snd_pcm_format_t format = alsa_format(config);
    if (format == SND_PCM_FORMAT_UNKNOWN)
      return fail(ErrorKind::unsupported, "configuration not supported");
    PcmHandle pcm = KIV_TRY(open_capture_pcm(device.id, m_options.open_timeout));
    HwParams params = new_hw_params();
    if (!params) return fail(ErrorKind::internal, "out of memory");
    snd_pcm_t* p = pcm.get();
    // Starts from everything the device can do, then narrows it step by step. The first failure
    // skips the remaining steps, and the check after them covers them all.
    int error = snd_pcm_hw_params_any(p, params.get());
    if (error >= 0)
      error = snd_pcm_hw_params_set_access(p, params.get(), SND_PCM_ACCESS_RW_INTERLEAVED);
    if (error >= 0) error = snd_pcm_hw_params_set_format(p, params.get(), format);
    if (error >= 0) error = snd_pcm_hw_params_set_channels(p, params.get(), config.channels);
    // Asks for the exact rate, so a device that cannot run at it is refused rather than run at
    // another.
    if (error >= 0) error = snd_pcm_hw_params_set_rate(p, params.get(), config.rate, 0);
    if (error < 0) return fail(ErrorKind::unsupported, "configuration not supported");
    // Short periods keep the level meter lively; the device may round them.
    unsigned period_time = 20'000;
    // In microseconds: 200 ms holds ten periods of 20 ms, which is how far the capture thread may
    // fall behind before audio is lost.
    unsigned buffer_time = 200'000;
    snd_pcm_hw_params_set_period_time_near(p, params.get(), &period_time, nullptr);
    snd_pcm_hw_params_set_buffer_time_near(p, params.get(), &buffer_time, nullptr);
    // Installs the configuration and leaves the PCM prepared, which start() relies on.
    error = snd_pcm_hw_params(p, params.get());
    if (error < 0) return fail(ErrorKind::io, alsa_error_text(error));
    snd_pcm_uframes_t period = 0;
    if (snd_pcm_hw_params_get_period_size(params.get(), &period, nullptr) < 0 || period == 0) {
      period = 1024;
    }
    // Uses the width in memory, padding included: S16 stereo takes 16 / 8 * 2 = 4 bytes a frame,
    // so a 20 ms period of 960 frames at 48 kHz needs a block of 3840 bytes.
    std::size_t frame_bytes =
        static_cast<std::size_t>(snd_pcm_format_physical_width(format) / 8) * config.channels;
    return std::unique_ptr<InputStream>(std::make_unique<AlsaStream>(
        std::move(pcm), frame_bytes, period, std::move(on_data), std::move(on_error)));
  }

 private:
  AlsaOptions m_options;
};

}  // namespace

std::unique_ptr<AudioInput> alsa_audio_input(AlsaOptions options) {
  return std::make_unique<AlsaInput>(options);
}

}  // namespace kiv::audio
