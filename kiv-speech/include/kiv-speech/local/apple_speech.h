#pragma once
// Client of the device speech helper "kiv-speech --serve" (macOS only). On
// Linux no helper is delivered, so a start fails with its spawn text; the
// protocol is kept so that failure is clean and nothing is left running.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/child_process.h"
#include "kiv-speech/cancel.h"
#include "kiv-speech/local/idle_timer.h"
#include "kiv-speech/local/local_transcription.h"

namespace kiv::speech {

struct AppleReply {
  std::uint64_t id = 0;
  bool is_error = false;
  std::string text;  // the transcript, or the helper's error text
  bool operator==(const AppleReply&) const = default;
};

// None when the line is no reply (not an object, no numeric "id", nothing usable).
std::optional<AppleReply> decode_apple_reply(std::string_view line);

struct AppleHelper {
  AppleHelper(ChildProcess started, int input) : process(std::move(started)), stdin_fd(input) {}
  AppleHelper(const AppleHelper&) = delete;
  AppleHelper& operator=(const AppleHelper&) = delete;
  ~AppleHelper();

  ChildProcess process;
  int stdin_fd = -1;
};

struct ApplePending {
  std::mutex mutex;
  std::map<std::uint64_t, Sender<AppleReply>> requests{};
};

struct AppleSpeechClient {
  std::vector<std::string> languages{"de", "en", "es", "fr", "it", "ja", "ko", "pt", "yue", "zh"};
  std::chrono::nanoseconds idle_delay = std::chrono::seconds(600);
  std::chrono::nanoseconds request_limit = std::chrono::seconds(120);
  IdleTimer idle_timer{};
  std::shared_ptr<IdleScheduler> idle_scheduler = std::make_shared<IdleScheduler>();

  std::mutex slot_mutex;
  std::shared_ptr<AppleHelper> helper{};
  std::shared_ptr<ApplePending> pending = std::make_shared<ApplePending>();
  std::atomic<std::uint64_t> next_request_id{1};
};

std::shared_ptr<AppleSpeechClient> new_apple_speech_client(std::chrono::nanoseconds idle_delay);

LocalTranscript transcribe_with_apple_helper(
    const std::shared_ptr<AppleSpeechClient>& client, const std::string& helper_path,
    std::string_view locale, const std::optional<std::filesystem::path>& audio_file,
    const std::optional<CancelToken>& cancel = std::nullopt);

// Stops whatever helper runs, or only `process` when `unconditional` is false.
void stop_apple_helper(AppleSpeechClient& client, bool unconditional, const AppleHelper* process);

// Body of the warm-up thread: a request without an audio file, result dropped.
void warm_apple_helper(const std::shared_ptr<AppleSpeechClient>& client,
                       const std::string& helper_path, const std::string& locale);

}  // namespace kiv::speech
