#pragma once
// Opening ALSA capture PCMs with a time limit, and ALSA error texts.

#include <alsa/asoundlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "base/result.h"

namespace kiv::audio {

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// A non-blocking capture handle of the PCM. Some plugins open files or
// servers and can stall; after `timeout` the open is abandoned (the PCM is
// closed when it finally opens) and reported as a failure.
Result<PcmHandle> open_capture_pcm(const std::string& id, std::chrono::milliseconds timeout);

// The error's description for people: unavailable devices read alike.
std::string alsa_error_text(int error);
bool is_device_gone(int error);

}  // namespace kiv::audio
