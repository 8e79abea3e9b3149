#include "kiv-os/audio_player.h"

#include <algorithm>
#include <vector>

#include "audio/audio_output.h"
#include "base/channel.h"
#include "kiv-os/audio_file.h"

namespace kiv::os {
namespace {

constexpr std::chrono::milliseconds kLookAgain{50};
// Lets the device play what it still holds before it is closed.
constexpr std::chrono::milliseconds kTail{150};

void player_thread(audio::OutputDevice device, audio::OutputConfig config,
                   std::vector<float> samples, std::shared_ptr<std::atomic<bool>> finished,
                   Sender<Result<void>> report) {
  const unsigned channels = config.channels;
  std::size_t position = 0;
  auto stream = audio::build_output_stream(
      device, config,
      [samples = std::move(samples), finished, channels, position](std::span<float> out) mutable {
        for (std::size_t i = 0; i < out.size(); i += channels) {
          const float v = position < samples.size() ? samples[position] : 0.f;
          std::fill(out.begin() + i, out.begin() + std::min(out.size(), i + channels), v);
          ++position;
        }
        if (position >= samples.size()) finished->store(true);
      },
      [finished](const std::string&) { finished->store(true); });
  if (!stream) {
    report.send(fail(stream.error().kind, stream.error().message));
    return;
  }
  (void)(*stream)->start();
  report.send({});
  while (!finished->load()) std::this_thread::sleep_for(kLookAgain);
  std::this_thread::sleep_for(kTail);
}

}  // namespace

void AudioPlayer::stop() {
  if (m_finished) m_finished->exchange(true);
  if (m_thread.joinable()) m_thread.join();
}

Result<AudioPlayer> play_audio_file(const std::string& path) {
  auto device = audio::default_output_device();
  if (!device) return fail(ErrorKind::unsupported, "no sound output");
  audio::OutputConfig config = KIV_TRY(audio::default_output_config(*device));
  config.channels = std::max<std::uint16_t>(config.channels, 1);
  // The read's time starts once the device is known.
  const auto deadline = std::chrono::steady_clock::now() + kPlaybackReadLimit;
  std::vector<float> samples;
  KIV_TRY(read_audio_mono(path, config.rate, deadline, [&](float v) { samples.push_back(v); }));

  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto [sender, receiver] = make_channel<Result<void>>();
  std::thread thread;
  try {
    thread = std::thread(player_thread, *device, config, std::move(samples), finished,
                         std::move(sender));
  } catch (const std::system_error&) {
    return fail(ErrorKind::internal, "the player stopped");
  }
  auto answer = receiver.recv();
  if (answer && *answer) return AudioPlayer(finished, std::move(thread));
  thread.detach();
  if (!answer) return fail(ErrorKind::internal, "the player stopped");
  return fail(answer->error().kind, "could not play " + path + ": " + answer->error().message);
}

}  // namespace kiv::os
