#include <alsa/asoundlib.h>
#include <pthread.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "alsa_pcm.h"
#include "audio/audio_output.h"

namespace kiv::audio {
namespace {

struct HwParamsFree {
  void operator()(snd_pcm_hw_params_t* p) const { snd_pcm_hw_params_free(p); }
};
using OutputHwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree>;

// Opened without waiting for a busy device, then switched to blocking
// writes, which pace the stream's thread.
Result<PcmHandle> open_playback(const std::string& id) {
  snd_pcm_t* raw = nullptr;
  const int error = snd_pcm_open(&raw, id.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) return fail(ErrorKind::unsupported, alsa_error_text(error));
  PcmHandle pcm(raw);
  snd_pcm_nonblock(pcm.get(), 0);
  return pcm;
}

Result<OutputHwParams> any_params(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* raw = nullptr;
  if (snd_pcm_hw_params_malloc(&raw) < 0) return fail(ErrorKind::internal, "out of memory");
  OutputHwParams params(raw);
  const int error = snd_pcm_hw_params_any(pcm, params.get());
  if (error < 0) return fail(ErrorKind::io, alsa_error_text(error));
  return params;
}

class AlsaOutputStream : public OutputStream {
 public:
  AlsaOutputStream(PcmHandle pcm, unsigned channels, snd_pcm_uframes_t period,
                   RenderCallback render, OutputErrorCallback on_error)
      : m_pcm(std::move(pcm)),
        m_channels(channels),
        m_period(period),
        m_render(std::move(render)),
        m_on_error(std::move(on_error)) {}

  ~AlsaOutputStream() override {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    snd_pcm_drop(m_pcm.get());
  }

  Result<void> start() override {
    if (m_thread.joinable()) return {};
    try {
      m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
      return fail(ErrorKind::internal, e.what());
    }
    return {};
  }

 private:
  void run() {
    pthread_setname_np(pthread_self(), "kiv-audio-out");
    std::vector<float> buffer(m_period * m_channels);
    while (!m_stop) {
      m_render(buffer);
      const float* at = buffer.data();
      snd_pcm_uframes_t left = m_period;
      while (left > 0 && !m_stop) {
        snd_pcm_sframes_t wrote = snd_pcm_writei(m_pcm.get(), at, left);
        if (wrote == -EPIPE || wrote == -ESTRPIPE || wrote == -EINTR)
          wrote = snd_pcm_recover(m_pcm.get(), int(wrote), 1) < 0 ? wrote : 0;
        if (wrote < 0) {
          if (m_on_error) m_on_error(alsa_error_text(int(wrote)));
          return;
        }
        left -= snd_pcm_uframes_t(wrote);
        at += std::size_t(wrote) * m_channels;
      }
    }
  }

  PcmHandle m_pcm;
  unsigned m_channels;
  snd_pcm_uframes_t m_period;
  RenderCallback m_render;
  OutputErrorCallback m_on_error;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace

std::optional<OutputDevice> default_output_device() {
  if (!open_playback("default")) return std::nullopt;
  return OutputDevice{"default"};
}

Result<OutputConfig> default_output_config(const OutputDevice& device) {
  PcmHandle pcm = KIV_TRY(open_playback(device.id));
  OutputHwParams params = KIV_TRY(any_params(pcm.get()));
  unsigned rate = 48000;
  int error = snd_pcm_hw_params_set_rate_near(pcm.get(), params.get(), &rate, nullptr);
  unsigned channels = 2;
  if (error >= 0) error = snd_pcm_hw_params_set_channels_near(pcm.get(), params.get(), &channels);
  if (error < 0) return fail(ErrorKind::io, alsa_error_text(error));
  return OutputConfig{rate, std::uint16_t(channels)};
}

Result<std::unique_ptr<OutputStream>> build_output_stream(const OutputDevice& device,
                                                          const OutputConfig& config,
                                                          RenderCallback render,
                                                          OutputErrorCallback on_error) {
  PcmHandle pcm = KIV_TRY(open_playback(device.id));
  OutputHwParams params = KIV_TRY(any_params(pcm.get()));
  snd_pcm_t* p = pcm.get();
  int error = snd_pcm_hw_params_set_access(p, params.get(), SND_PCM_ACCESS_RW_INTERLEAVED);
  if (error >= 0) error = snd_pcm_hw_params_set_format(p, params.get(), SND_PCM_FORMAT_FLOAT_LE);
  if (error >= 0) error = snd_pcm_hw_params_set_channels(p, params.get(), config.channels);
  if (error >= 0) error = snd_pcm_hw_params_set_rate(p, params.get(), config.rate, 0);
  if (error < 0) return fail(ErrorKind::unsupported, "configuration not supported");
  unsigned period_time = 20'000;
  unsigned buffer_time = 100'000;
  snd_pcm_hw_params_set_period_time_near(p, params.get(), &period_time, nullptr);
  snd_pcm_hw_params_set_buffer_time_near(p, params.get(), &buffer_time, nullptr);
  error = snd_pcm_hw_params(p, params.get());
  if (error < 0) return fail(ErrorKind::io, alsa_error_text(error));
  snd_pcm_uframes_t period = 0;
  if (snd_pcm_hw_params_get_period_size(params.get(), &period, nullptr) < 0 || period == 0)
    period = 1024;
  return std::unique_ptr<OutputStream>(std::make_unique<AlsaOutputStream>(
      std::move(pcm), config.channels, period, std::move(render), std::move(on_error)));
}

}  // namespace kiv::audio
