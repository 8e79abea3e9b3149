#include "alsa_pcm.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kiv::audio {

bool is_device_gone(int error) {
  return error == -ENODEV || error == -ENOENT || error == -ENXIO || error == -EBADFD;
}

std::string alsa_error_text(int error) {
  if (is_device_gone(error)) return "device no longer available";
  if (error == -EBUSY) return "device is busy";
  return snd_strerror(error);
}

namespace {

struct PendingOpen {
  std::mutex mutex;
  std::condition_variable done_changed;
  bool done = false;
  bool abandoned = false;
  snd_pcm_t* pcm = nullptr;
  int error = 0;
};

}  // namespace

Result<PcmHandle> open_capture_pcm(const std::string& id, std::chrono::milliseconds timeout) {
  auto pending = std::make_shared<PendingOpen>();
  // A detached thread: a stalled open cannot be interrupted, only outlived.
  std::thread([pending, id] {
    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, id.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    std::lock_guard lock(pending->mutex);
    if (pending->abandoned) {
      if (error >= 0) snd_pcm_close(pcm);
      return;
    }
    pending->pcm = error >= 0 ? pcm : nullptr;
    pending->error = error;
    pending->done = true;
    pending->done_changed.notify_all();
  }).detach();

  std::unique_lock lock(pending->mutex);
  if (!pending->done_changed.wait_for(lock, timeout, [&] { return pending->done; })) {
    pending->abandoned = true;
    return fail(ErrorKind::timed_out, "device did not open in time");
  }
  if (pending->error < 0) return fail(ErrorKind::io, alsa_error_text(pending->error));
  return PcmHandle(pending->pcm);
}

}  // namespace kiv::audio
