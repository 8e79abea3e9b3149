#include "transcribe_worker/engine_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "base/pipe_write.h"
#include "transcribe_worker/text.h"

namespace kiv::transcribe {
namespace {

namespace abi = engine_abi;

// The one library of the process: filled by the first load that passes every
// library check, then kept until exit.
std::mutex g_library_mutex;
std::shared_ptr<const EngineLibrary> g_library;

Error load_error(std::string text) {
  return Error{ErrorKind::unsupported, std::move(text)};
}

// Closes the library unless release() was called.
struct LibraryCloser {
  void* handle;
  ~LibraryCloser() {
    if (handle) ::dlclose(handle);
  }
  void* release() { return std::exchange(handle, nullptr); }
};

template <class Fn>
Result<void> resolve(void* handle, const char* name, Fn& slot) {
  ::dlerror();
  void* address = ::dlsym(handle, name);
  if (!address) {
    // A symbol that resolves to null without an error is not callable either.
    const char* why = ::dlerror();
    return std::unexpected(
        load_error(std::string(name) + ": " + (why ? why : "symbol resolved to a null address")));
  }
  slot = reinterpret_cast<Fn>(address);
  return {};
}

Result<void> resolve_all(EngineLibrary& lib) {
  void* h = lib.handle;
  KIV_TRY(resolve(h, "transcribe_version", lib.version));
  KIV_TRY(resolve(h, "transcribe_status_string", lib.status_string));
  KIV_TRY(resolve(h, "transcribe_abi_struct_size", lib.abi_struct_size));
  KIV_TRY(resolve(h, "transcribe_init_backends", lib.init_backends));
  KIV_TRY(resolve(h, "transcribe_init_backends_default", lib.init_backends_default));
  KIV_TRY(resolve(h, "transcribe_device_count", lib.device_count));
  KIV_TRY(resolve(h, "transcribe_log_set", lib.log_set));
  KIV_TRY(resolve(h, "transcribe_model_load_params_init", lib.model_load_params_init));
  KIV_TRY(resolve(h, "transcribe_model_load_file", lib.model_load_file));
  KIV_TRY(resolve(h, "transcribe_model_free", lib.model_free));
  KIV_TRY(resolve(h, "transcribe_model_backend", lib.model_backend));
  KIV_TRY(resolve(h, "transcribe_model_arch_string", lib.model_arch_string));
  KIV_TRY(resolve(h, "transcribe_model_supports", lib.model_supports));
  KIV_TRY(resolve(h, "transcribe_capabilities_init", lib.capabilities_init));
  KIV_TRY(resolve(h, "transcribe_model_get_capabilities", lib.model_get_capabilities));
  KIV_TRY(resolve(h, "transcribe_session_params_init", lib.session_params_init));
  KIV_TRY(resolve(h, "transcribe_session_init", lib.session_init));
  KIV_TRY(resolve(h, "transcribe_session_free", lib.session_free));
  KIV_TRY(resolve(h, "transcribe_set_abort_callback", lib.set_abort_callback));
  KIV_TRY(resolve(h, "transcribe_run_params_init", lib.run_params_init));
  KIV_TRY(resolve(h, "transcribe_run", lib.run));
  KIV_TRY(resolve(h, "transcribe_full_text", lib.full_text));
  KIV_TRY(resolve(h, "transcribe_was_truncated", lib.was_truncated));
  return {};
}

Result<void> check_record_sizes(const EngineLibrary& lib) {
  struct Expected {
    std::int32_t record;
    std::size_t size;
  };
  for (Expected e : {Expected{abi::kLoadParams, abi::kLoadParamsSize},
                     Expected{abi::kSessionParams, abi::kSessionParamsSize},
                     Expected{abi::kRunParams, abi::kRunParamsSize},
                     Expected{abi::kCapabilities, abi::kCapabilitiesSize}}) {
    std::size_t reported = lib.abi_struct_size(e.record);
    if (reported != e.size)
      return std::unexpected(load_error("transcribe.cpp struct " + std::to_string(e.record) +
                                        " is " + std::to_string(reported) + " bytes, Kiv expects " +
                                        std::to_string(e.size)));
  }
  return {};
}

// Steps that open and check the library, then start its back-ends.
Result<std::shared_ptr<const EngineLibrary>> open_library(const std::string& lib_folder) {
  std::string path = (std::filesystem::path(lib_folder) / "libtranscribe.so").string();
  auto library = std::make_shared<EngineLibrary>();
  library->handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library->handle) {
    const char* why = ::dlerror();
    return std::unexpected(
        load_error("Could not load " + path + ": " +
                   (why ? why : "dlopen failed, but system did not report the error")));
  }
  LibraryCloser closer{library->handle};
  KIV_TRY(resolve_all(*library));
  KIV_TRY(check_record_sizes(*library));

  std::string version = utf8_lossy(library->version());
  if (!version.starts_with("0.4."))
    return std::unexpected(load_error("transcribe.cpp " + version + " is not 0.4.x"));

  library->log_set(&engine_log_callback, nullptr);
  KIV_TRY(check_no_nul(lib_folder));
  if (library->init_backends(lib_folder.c_str()) != 0) {
    std::int32_t status = library->init_backends_default();
    if (status != 0)
      return std::unexpected(load_error(
          engine_status_text(library->status_string, status, "transcribe_init_backends")));
  }
  if (library->device_count() < 1)
    return std::unexpected(load_error("transcribe.cpp found no compute device"));
  closer.release();
  return std::shared_ptr<const EngineLibrary>(std::move(library));
}

Result<std::shared_ptr<const EngineLibrary>> engine_library(const std::string& lib_folder) {
  std::lock_guard lock(g_library_mutex);
  if (!g_library) g_library = KIV_TRY(open_library(lib_folder));
  return g_library;
}

template <class T>
T read_at(const unsigned char* record, std::size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace

Result<void> check_no_nul(std::string_view text) {
  if (auto at = text.find('\0'); at != std::string_view::npos)
    return fail(ErrorKind::invalid_input,
                "nul byte found in provided data at position: " + std::to_string(at));
  return {};
}

std::string engine_status_text(abi::StatusStringFn status_string, std::int32_t status,
                               std::string_view context) {
  return std::string(context) + ": " + utf8_lossy(status_string(status)) + " (status " +
         std::to_string(status) + ")";
}

void engine_log_callback(std::int32_t level, const char* text, void*) {
  if ((level != 2 && level != 3) || !text) return;
  std::string line = "transcribe.cpp: " + utf8_lossy(text);
  // One write per log text so lines from engine threads do not interleave;
  // there is nowhere to report a failing diagnostics stream.
  (void)kiv::write_all(STDERR_FILENO, line);
}

bool engine_abort_callback(void* user_data) {
  const auto* flags = static_cast<const AbortFlags*>(user_data);
  return flags->request.load(std::memory_order_relaxed) ||
         flags->stop.load(std::memory_order_relaxed);
}

Result<LoadedModel> load_engine_model(const std::string& lib, const std::string& path, bool cpu) {
  std::shared_ptr<const EngineLibrary> library = KIV_TRY(engine_library(lib));
  KIV_TRY(check_no_nul(path));

  alignas(8) std::array<unsigned char, abi::kLoadParamsSize> load_params{};
  library->model_load_params_init(load_params.data());
  std::uint32_t force_cpu = cpu ? 1 : 0;
  std::memcpy(load_params.data() + abi::kLoadForceCpu, &force_cpu, sizeof force_cpu);

  void* model = nullptr;
  std::int32_t status = library->model_load_file(path.c_str(), load_params.data(), &model);
  if (status != 0)
    return std::unexpected(
        load_error(engine_status_text(library->status_string, status, "loading model " + path)));
  if (!model) return std::unexpected(load_error("model load returned a null handle for " + path));
  EngineModelHandle handle(library.get(), model);

  alignas(8) std::array<unsigned char, abi::kCapabilitiesSize> caps{};
  library->capabilities_init(caps.data());

  std::string backend = utf8_lossy(library->model_backend(model));
  bool any_length = library->model_supports(model, abi::kAnyLength) != 0;
  std::string arch = utf8_lossy(library->model_arch_string(model));
  bool accepts_prompt = library->model_supports(model, abi::kPrompt) != 0;
  bool accepts_phrases = library->model_supports(model, abi::kPhrases) != 0;

  status = library->model_get_capabilities(model, caps.data());
  if (status != 0)
    return std::unexpected(
        load_error(engine_status_text(library->status_string, status, "reading capabilities")));

  std::vector<std::string> languages;
  auto count = read_at<std::int32_t>(caps.data(), abi::kCapsLanguageCount);
  auto codes = read_at<const char* const*>(caps.data(), abi::kCapsLanguages);
  if (codes && count > 0)
    for (std::int32_t i = 0; i < count; ++i) languages.push_back(utf8_lossy(codes[i]));

  return LoadedModel{
      .backend = std::move(backend),
      .languages = std::move(languages),
      .arch = std::move(arch),
      .library = library,
      .handle = std::move(handle),
      .input_limit = read_at<std::int64_t>(caps.data(), abi::kCapsInputLimit),
      .any_length = any_length,
      .accepts_prompt = accepts_prompt,
      .accepts_phrases = accepts_phrases,
  };
}

}  // namespace kiv::transcribe
