#pragma once
// Binding of the outside speech engine library libtranscribe.so, opened at run
// time from the folder a "load" request names. Its record layouts and version
// are checked before anything else is called.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace kiv::transcribe {

namespace engine_abi {
// Record numbers for transcribe_abi_struct_size and the sizes this worker is built for.
inline constexpr std::int32_t kLoadParams = 0, kSessionParams = 1, kRunParams = 2,
                              kCapabilities = 4;
inline constexpr std::size_t kLoadParamsSize = 32, kSessionParamsSize = 24, kRunParamsSize = 104,
                             kCapabilitiesSize = 56;
// Field offsets the worker writes or reads.
inline constexpr std::size_t kLoadForceCpu = 8;
inline constexpr std::size_t kRunReserved = 12, kRunLanguage = 32, kRunPhrases = 72,
                             kRunPhraseCount = 80, kRunPrompt = 88;
inline constexpr std::size_t kCapsLanguageCount = 12, kCapsLanguages = 16, kCapsInputLimit = 32;
// Capability numbers for transcribe_model_supports.
inline constexpr std::int32_t kAnyLength = 2, kPhrases = 7, kPrompt = 8;
// Statuses the run maps.
inline constexpr std::int32_t kStatusAborted = 13, kStatusTooLong = 17, kStatusTooLongForModel = 18,
                              kStatusRepeating = 19;

using LogCallback = void (*)(std::int32_t level, const char* text, void* user_data);
using AbortCallback = bool (*)(void* user_data);

using VersionFn = const char* (*)();
using StatusStringFn = const char* (*)(std::int32_t status);
using AbiStructSizeFn = std::size_t (*)(std::int32_t record);
using InitBackendsFn = std::int32_t (*)(const char* folder);
using InitBackendsDefaultFn = std::int32_t (*)();
using DeviceCountFn = std::int32_t (*)();
using LogSetFn = void (*)(LogCallback callback, void* user_data);
using RecordInitFn = void (*)(void* record);
using ModelLoadFileFn = std::int32_t (*)(const char* path, const void* params, void** model);
using ModelFreeFn = void (*)(void* model);
using ModelTextFn = const char* (*)(const void* model);
using ModelSupportsFn = std::uint8_t (*)(const void* model, std::int32_t capability);
using GetCapabilitiesFn = std::int32_t (*)(const void* model, void* capabilities);
using SessionInitFn = std::int32_t (*)(void* model, const void* params, void** session);
using SessionFreeFn = void (*)(void* session);
using SetAbortCallbackFn = void (*)(void* session, AbortCallback callback, void* user_data);
using RunFn = std::int32_t (*)(void* session, const float* samples, std::int32_t count,
                               const void* params);
using FullTextFn = const char* (*)(void* session);
using WasTruncatedFn = std::uint8_t (*)(void* session);
}  // namespace engine_abi

// The opened engine library with its entry points. Once a load has passed the
// library checks it stays open until the process ends.
struct EngineLibrary {
  void* handle = nullptr;
  engine_abi::VersionFn version = nullptr;
  engine_abi::StatusStringFn status_string = nullptr;
  engine_abi::AbiStructSizeFn abi_struct_size = nullptr;
  engine_abi::InitBackendsFn init_backends = nullptr;
  engine_abi::InitBackendsDefaultFn init_backends_default = nullptr;
  engine_abi::DeviceCountFn device_count = nullptr;
  engine_abi::LogSetFn log_set = nullptr;
  engine_abi::RecordInitFn model_load_params_init = nullptr;
  engine_abi::ModelLoadFileFn model_load_file = nullptr;
  engine_abi::ModelFreeFn model_free = nullptr;
  engine_abi::ModelTextFn model_backend = nullptr;
  engine_abi::ModelTextFn model_arch_string = nullptr;
  engine_abi::ModelSupportsFn model_supports = nullptr;
  engine_abi::RecordInitFn capabilities_init = nullptr;
  engine_abi::GetCapabilitiesFn model_get_capabilities = nullptr;
  engine_abi::RecordInitFn session_params_init = nullptr;
  engine_abi::SessionInitFn session_init = nullptr;
  engine_abi::SessionFreeFn session_free = nullptr;
  engine_abi::SetAbortCallbackFn set_abort_callback = nullptr;
  engine_abi::RecordInitFn run_params_init = nullptr;
  engine_abi::RunFn run = nullptr;
  engine_abi::FullTextFn full_text = nullptr;
  engine_abi::WasTruncatedFn was_truncated = nullptr;
};

// The engine's model handle; freed exactly once with the library's free call.
class EngineModelHandle {
 public:
  EngineModelHandle(const EngineLibrary* library, void* model)
      : m_library(library), m_model(model) {}
  EngineModelHandle(EngineModelHandle&& other) noexcept
      : m_library(other.m_library), m_model(std::exchange(other.m_model, nullptr)) {}
  EngineModelHandle& operator=(EngineModelHandle&&) = delete;
  EngineModelHandle(const EngineModelHandle&) = delete;
  ~EngineModelHandle() {
    if (m_model) m_library->model_free(m_model);
  }

  void* get() const { return m_model; }

 private:
  const EngineLibrary* m_library;
  void* m_model;
};

struct LoadedModel {
  std::string backend;
  std::vector<std::string> languages;
  std::string arch;
  std::shared_ptr<const EngineLibrary> library;
  EngineModelHandle handle;
  std::int64_t input_limit = 0;
  bool any_length = false;       // capability 2
  bool accepts_prompt = false;   // capability 8
  bool accepts_phrases = false;  // capability 7
};

// The two flags a running engine polls: the run's own and the worker's stop flag.
struct AbortFlags {
  const std::atomic<bool>& request;
  const std::atomic<bool>& stop;
};

// Opens the library (first successful load only), checks it and loads the
// model. The error text goes back to kiv unchanged.
Result<LoadedModel> load_engine_model(const std::string& lib, const std::string& path, bool cpu);

// "{context}: {engine text} (status {n})".
std::string engine_status_text(engine_abi::StatusStringFn status_string, std::int32_t status,
                               std::string_view context);

void engine_log_callback(std::int32_t level, const char* text, void* user_data);

// user_data is an AbortFlags*.
bool engine_abort_callback(void* user_data);

// "nul byte found in provided data at position: {}" when text holds a NUL.
Result<void> check_no_nul(std::string_view text);

}  // namespace kiv::transcribe
