// Stand-in speech engine with the C interface of libtranscribe.so. Tests load
// it through kiv-transcribe; see README.md for the model file it reads.

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// C linkage keeps the names unmangled for lookup by name, and the visibility holds even in a build
// that hides symbols by default.
#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Record layouts. Only the offsets the worker touches are fixed; the other
// fields are this engine's own defaults, set to non-zero values on purpose so
// that a worker relying on zero-filled records would be caught.
struct LoadParams {
  std::int32_t threads = 4;
  std::int32_t flags = 0;
  // Any non-zero value makes transcribe_model_load_file report "cpu", whatever backend the model
  // file names.
  std::uint32_t force_cpu = 1;
  std::uint32_t reserved = 0;
  std::uint64_t spare[2] = {0, 0};
};
// Two 32-bit fields put force_cpu at 8; four of them and two 64-bit words make 32 bytes.
static_assert(sizeof(LoadParams) == 32 && offsetof(LoadParams, force_cpu) == 8);

// Filled in for the caller by transcribe_session_params_init; transcribe_session_init does not
// read it.
struct SessionParams {
  std::uint64_t spare[3] = {7, 0, 0};
};
static_assert(sizeof(SessionParams) == 24);

// The caller's settings for one run. The pointers are borrowed and read only during
// transcribe_run. Of these fields the engine uses language, progress, prompt, phrases and
// phrase_count; the rest hold their place in the layout.
struct RunParams {
  std::int32_t beam = 5;
  std::int32_t best_of = 1;
  std::int32_t threads = 4;
  std::int32_t progress = 1;  // the worker always clears this
  double temperature = 0.0;
  std::int64_t offset_ms = 0;
  const char* language = nullptr;
  std::uint64_t spare[4] = {0, 0, 0, 0};
  const char* const* phrases = nullptr;
  std::int32_t phrase_count = 0;
  // Spells out the four bytes that alignment needs before the next pointer: phrase_count ends at
  // 84 and prompt starts at 88.
  std::int32_t pad = 0;
  const char* prompt = nullptr;
  std::uint64_t tail = 0;
};
static_assert(sizeof(RunParams) == 104 && offsetof(RunParams, progress) == 12 &&
              offsetof(RunParams, language) == 32 && offsetof(RunParams, phrases) == 72 &&
              offsetof(RunParams, phrase_count) == 80 && offsetof(RunParams, prompt) == 88);

// What transcribe_model_get_capabilities fills in. The languages array belongs to the Model, so it
// is valid only until that model is freed.
struct Capabilities {
  std::int32_t version = 1;
  std::int32_t flags = 0;
  std::int32_t spare = 0;
  std::int32_t language_count = 0;
  const char* const* languages = nullptr;
  std::uint64_t spare2 = 0;
  std::int64_t input_limit = 0;
  std::uint64_t tail[2] = {0, 0};
};
static_assert(sizeof(Capabilities) == 56 && offsetof(Capabilities, language_count) == 12 &&
              offsetof(Capabilities, languages) == 16 && offsetof(Capabilities, input_limit) == 32);

#ifndef STAND_IN_RUN_PARAMS_SIZE
// Overriding this at build time changes only the size that transcribe_abi_struct_size reports;
// RunParams itself stays at 104 bytes.
#define STAND_IN_RUN_PARAMS_SIZE sizeof(RunParams)
#endif
#ifndef STAND_IN_VERSION
#define STAND_IN_VERSION "0.4.2-kiv-stand-in"
#endif
#ifndef STAND_IN_DEVICES
#define STAND_IN_DEVICES 1
#endif

// Status codes this engine gives names to. Others can be returned as well, since some model file
// settings hold a status to hand back unchanged.
constexpr std::int32_t kModelFileMissing = 2, kNotAModelFile = 3, kRecogniserFailed = 4,
                       kAborted = 13, kTooLong = 17, kRepeating = 19, kNoBackend = 30;
// 1600 samples in 0.1 s means the input is taken as 16,000 samples a second.
constexpr int kBlock = 1600;  // 0.1 s; the abort callback is asked before each

using LogCallback = void (*)(std::int32_t, const char*, void*);
using AbortCallback = bool (*)(void*);

// One callback for the whole process, shared by all models and sessions. There is no lock, so set
// it before other threads call in.
LogCallback g_log = nullptr;
void* g_log_data = nullptr;

// The callback gets a pointer into `text` that is valid only during the call. Without a callback
// the message is dropped.
void log(std::int32_t level, const std::string& text) {
  if (g_log) g_log(level, text.c_str(), g_log_data);
}

// A loaded model file. Its settings steer nearly all the engine's behaviour, including the
// failures it plays out. language_pointers point into the strings of language_codes, so that
// vector must not change once the pointers are taken. The decoder and its configuration are owned
// here and stay null without a grammar.
struct Model {
  std::map<std::string, std::string> settings;
  std::string backend;
  std::string arch;
  std::vector<std::string> language_codes;
  std::vector<const char*> language_pointers;
  ps_decoder_t* decoder = nullptr;
  cmd_ln_t* decoder_config = nullptr;

  std::string get(const std::string& key, const std::string& fallback = "") const {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
  }
  // The default fallback of -1 lets callers tell "no limit set" from a limit of 0. A value that is
  // present must start with a number, since std::stol throws otherwise.
  long number(const std::string& key, long fallback = -1) const {
    auto it = settings.find(key);
    return it == settings.end() ? fallback : std::stol(it->second);
  }
  // With "supports=1,3", 3 gives true and 2 gives false. Empty items are skipped because std::stoi
  // throws on them.
  bool supports(int capability) const {
    std::stringstream list(get("supports"));
    for (std::string item; std::getline(list, item, ',');)
      if (!item.empty() && std::stoi(item) == capability) return true;
    return false;
  }
  ~Model() {
    if (decoder) ps_free(decoder);
    if (decoder_config) cmd_ln_free_r(decoder_config);
  }
};

// What one caller keeps between runs. The model is borrowed and must outlive the session; `text`
// backs the pointer that transcribe_full_text returns.
struct Session {
  explicit Session(Model* m) : model(m) {}
  Model* model;
  AbortCallback abort = nullptr;
  void* abort_data = nullptr;
  std::string text;
  bool truncated = false;
};

// The first line must be exactly the marker. Each later line is split at its first '=', so
// "text=a=b" sets "text" to "a=b". Lines without '=' are ignored, spaces are kept, and a repeated
// key takes its last value.
bool read_model_file(const char* path, Model& model) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "KIVPS1") return false;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) model.settings[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return true;
}

// Without a grammar this succeeds and leaves the decoder null; recognise() then returns the fixed
// "text" setting. On failure the caller deletes the model, whose destructor frees whatever was
// made here.
bool start_recogniser(Model& model) {
  std::string grammar = model.get("grammar");
  if (grammar.empty()) return true;
  std::string base = model.get("acoustic_model", "/usr/share/pocketsphinx/model/en-us");
  std::string hmm = base + "/en-us";
  std::string dict = base + "/cmudict-en-us.dict";
  // Logging goes off before cmd_ln_init, which can already log; -logfn does the same for the
  // decoder.
  err_set_logfp(nullptr);
  // The options are a variable argument list, so the closing nullptr is what ends it.
  model.decoder_config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-jsgf",
                  grammar.c_str(), "-logfn", "/dev/null", nullptr);
  if (!model.decoder_config) return false;
  model.decoder = ps_init(model.decoder_config);
  return model.decoder != nullptr;
}

// Feeds the samples block by block and returns the text. `aborted` is only ever set to true here,
// so the caller must start it as false and check it before using the result. A build without
// transcribe_run has no caller for this, hence maybe_unused.
[[maybe_unused]] std::string recognise(Model& model, const float* samples, std::int32_t count,
                                       Session& session, bool& aborted) {
  std::vector<int16> pcm(static_cast<std::size_t>(count));
  // Clamping comes first so that loud samples cannot overflow 16 bits: 2.0 becomes 32767, -1.0
  // becomes -32767, and 0.5 gives 16383.5, rounded to 16384.
  for (std::int32_t i = 0; i < count; ++i)
    pcm[i] = static_cast<int16>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  if (model.decoder) ps_start_utt(model.decoder);
  long delay_ms = model.number("block_delay_ms", 0);
  // `at == 0` lets the body run once for empty input too, so the abort callback is still asked.
  // For 4000 samples the blocks start at 0, 1600 and 3200, and the last one has 800.
  for (std::int32_t at = 0; at < count || at == 0; at += kBlock) {
    if (session.abort && session.abort(session.abort_data)) {
      aborted = true;
      break;
    }
    if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    std::int32_t n = std::min(kBlock, count - at);
    if (model.decoder && n > 0) ps_process_raw(model.decoder, pcm.data() + at, n, FALSE, FALSE);
    if (count == 0) break;
  }
  if (!model.decoder) return model.get("text");
  // Reached after an abort as well: the utterance must be closed before the next run can start one
  // on the same decoder.
  ps_end_utt(model.decoder);
  if (aborted) return "";
  std::int32_t score = 0;
  // Null when nothing was recognised. The text belongs to the decoder, so it is returned as a
  // copy.
  const char* hyp = ps_get_hyp(model.decoder, &score);
  return hyp ? hyp : "";
}

// A prompt wins over the phrases, even when it is empty. Otherwise phrases "a" and "b" give "a,
// b", and a null list gives an empty string.
[[maybe_unused]] std::string vocabulary_text(const RunParams& params) {
  if (params.prompt) return params.prompt;
  std::string joined;
  for (std::int32_t i = 0; params.phrases && i < params.phrase_count; ++i) {
    if (i) joined += ", ";
    joined += params.phrases[i];
  }
  return joined;
}

}  // namespace

STAND_IN_EXPORT const char* transcribe_version() {
#ifdef STAND_IN_NULL_VERSION
  return nullptr;
#else
  return STAND_IN_VERSION;
#endif
}

// An unknown status gives null, not a text, so callers must check. Codes 9, 18 and 21 are not
// returned by any fixed path here; a model file can ask for them through fail_status,
// session_status or caps_status.
STAND_IN_EXPORT const char* transcribe_status_string(std::int32_t status) {
  switch (status) {
    case 0:
      return "ok";
    case kModelFileMissing:
      return "model file not found";
    case kNotAModelFile:
      return "not a stand-in model file";
    case kRecogniserFailed:
      return "recogniser did not start";
    case 5:
      return "compute backend failed";
    case 9:
      return "capabilities unavailable";
    case kAborted:
      return "aborted";
    case kTooLong:
      return "input too long";
    case 18:
      return "input too long for the model";
    case kRepeating:
      return "output began repeating";
    case 21:
      return "no session available";
    case kNoBackend:
      return "no back-end in that folder";
    default:
      return nullptr;
  }
}

// Lets a caller compare its own idea of each record's size with the library's. An unknown record
// gives 0; record 3 has no struct here, so its size is a plain number.
STAND_IN_EXPORT std::size_t transcribe_abi_struct_size(std::int32_t record) {
  switch (record) {
    case 0:
      return sizeof(LoadParams);
    case 1:
      return sizeof(SessionParams);
    case 2:
      return STAND_IN_RUN_PARAMS_SIZE;
    case 3:
      return 40;
    case 4:
      return sizeof(Capabilities);
    default:
      return 0;
  }
}

// The folder is only logged, never opened; the result is decided at build time.
STAND_IN_EXPORT std::int32_t transcribe_init_backends(const char* folder) {
  log(2, std::string("backends from ") + (folder ? folder : "(null)") + "\n");
#ifdef STAND_IN_FOLDER_BACKENDS_FAIL
  return kNoBackend;
#else
  return 0;
#endif
}

STAND_IN_EXPORT std::int32_t transcribe_init_backends_default() {
#ifdef STAND_IN_DEFAULT_BACKENDS_FAIL
  return kNoBackend;
#else
  return 0;
#endif
}

STAND_IN_EXPORT std::int32_t transcribe_device_count() {
  return STAND_IN_DEVICES;
}

STAND_IN_EXPORT void transcribe_log_set(LogCallback callback, void* user_data) {
  g_log = callback;
  g_log_data = user_data;
}

// Builds the defaults straight into the caller's memory, which must be aligned for LoadParams and
// at least 32 bytes long. The other init functions work the same way with their own records.
STAND_IN_EXPORT void transcribe_model_load_params_init(void* params) {
  new (params) LoadParams();
}

// On success the caller owns the handle and gives it back to transcribe_model_free. On an error
// the half-built model is deleted here and *out is left as it was.
STAND_IN_EXPORT std::int32_t transcribe_model_load_file(const char* path, const void* params,
                                                        void** out) {
  const auto* load = static_cast<const LoadParams*>(params);
  // Opened once just to tell a missing file from one with the wrong first line, which
  // read_model_file reports alike.
  std::ifstream probe(path);
  if (!probe) return kModelFileMissing;
  auto model = new Model();
  if (!read_model_file(path, *model)) {
    delete model;
    return kNotAModelFile;
  }
  if (model->number("print_stdout", 0)) {
    std::fputs("engine chatter on standard output\n", stdout);
    std::fflush(stdout);
  }
  log(1, "debug: parsing model file\n");
  log(4, "trace: nothing to see\n");
  // The byte \xff is never valid in UTF-8, so the log callback must cope with malformed text.
  log(3, std::string("loading ") + path + " \xff\n");
  if (!start_recogniser(*model)) {
    delete model;
    return kRecogniserFailed;
  }
  // force_cpu is 1 by default, so a caller has to clear it before the model's "backend" setting,
  // or "vulkan0", shows.
  model->backend = load->force_cpu ? "cpu" : model->get("backend", "vulkan0");
  model->arch = model->get("arch", "pocketsphinx");
  // "en,de" gives two codes. A missing setting gives "en", but an empty one gives no codes at all.
  std::stringstream list(model->get("languages", "en"));
  for (std::string code; std::getline(list, code, ',');) model->language_codes.push_back(code);
  // Pointers are taken in a second pass, after the last push_back: growing the vector moves the
  // strings and would leave earlier pointers dangling.
  for (const std::string& code : model->language_codes)
    model->language_pointers.push_back(code.c_str());
  // The null entry counts towards language_count, so a caller walking the list meets it as a
  // normal item.
  if (model->number("null_language", 0)) model->language_pointers.push_back(nullptr);
  // Reports success without a handle, a case the caller can only notice by checking *out.
  if (model->number("null_handle", 0)) {
    delete model;
    *out = nullptr;
    return 0;
  }
  *out = model;
  return 0;
}

// Free the model's sessions first or stop using them, as they keep a plain pointer to it. The
// backend, arch and language strings handed out die here too.
STAND_IN_EXPORT void transcribe_model_free(void* model) {
  log(2, "model freed\n");
  delete static_cast<Model*>(model);
}

STAND_IN_EXPORT const char* transcribe_model_backend(const void* model) {
  return static_cast<const Model*>(model)->backend.c_str();
}

STAND_IN_EXPORT const char* transcribe_model_arch_string(const void* model) {
  return static_cast<const Model*>(model)->arch.c_str();
}

STAND_IN_EXPORT std::uint8_t transcribe_model_supports(const void* model, std::int32_t capability) {
  return static_cast<const Model*>(model)->supports(capability) ? 1 : 0;
}

STAND_IN_EXPORT void transcribe_capabilities_init(void* caps) {
  new (caps) Capabilities();
}

// Fills only the languages and the input limit; the other fields keep what
// transcribe_capabilities_init put there. A non-zero caps_status is returned before `out` is
// touched.
STAND_IN_EXPORT std::int32_t transcribe_model_get_capabilities(const void* model_handle,
                                                               void* out) {
  const auto* model = static_cast<const Model*>(model_handle);
  if (long status = model->number("caps_status", 0)) return static_cast<std::int32_t>(status);
  auto* caps = static_cast<Capabilities*>(out);
  caps->language_count = static_cast<std::int32_t>(model->language_pointers.size());
  caps->languages = model->language_pointers.empty() ? nullptr : model->language_pointers.data();
  caps->input_limit = model->number("input_limit", 0);
  return 0;
}

STAND_IN_EXPORT void transcribe_session_params_init(void* params) {
  new (params) SessionParams();
}

STAND_IN_EXPORT std::int32_t transcribe_session_init(void* model_handle, const void*, void** out) {
  auto* model = static_cast<Model*>(model_handle);
  if (long status = model->number("session_status", 0)) return static_cast<std::int32_t>(status);
  *out = new Session(model);
  return 0;
}

STAND_IN_EXPORT void transcribe_session_free(void* session) {
  delete static_cast<Session*>(session);
}

// A callback that returns true ends the run with kAborted. It is called on the thread that is
// inside transcribe_run, and null switches it off.
STAND_IN_EXPORT void transcribe_set_abort_callback(void* session_handle, AbortCallback callback,
                                                   void* user_data) {
  auto* session = static_cast<Session*>(session_handle);
  session->abort = callback;
  session->abort_data = user_data;
}

STAND_IN_EXPORT void transcribe_run_params_init(void* params) {
  new (params) RunParams();
}

#ifndef STAND_IN_WITHOUT_RUN
STAND_IN_EXPORT std::int32_t transcribe_run(void* session_handle, const float* samples,
                                            std::int32_t count, const void* params_record) {
  auto* session = static_cast<Session*>(session_handle);
  const auto* params = static_cast<const RunParams*>(params_record);
  Model& model = *session->model;
  if (model.number("noop", 0)) {  // for measuring the worker alone
    session->text = model.get("text");
    return 0;
  }
  std::string vocabulary = vocabulary_text(*params);
  // Logged before the checks below, so a run they refuse still shows which parameters arrived.
  log(2, "run " + std::to_string(count) +
             " samples language=" + (params->language ? params->language : "-") + " progress=" +
             std::to_string(params->progress) + " prompt=" + (params->prompt ? "yes" : "no") +
             " phrases=" + std::to_string(params->phrase_count) + " vocabulary=" + vocabulary +
             "\n");
  // Cleared before anything can fail, so a refused run does not leave the previous run's result
  // behind.
  session->text.clear();
  session->truncated = false;

  if (model.number("fail_unless_cpu", 0) && model.backend != "cpu") return 5;
  if (long status = model.number("fail_status", 0)) return static_cast<std::int32_t>(status);
  // A missing setting is -1 and means no limit. With 16000, a count of 16000 passes and 16001 is
  // too long; 0 accepts only empty input.
  long too_long_above = model.number("too_long_above");
  if (too_long_above >= 0 && count > too_long_above) return kTooLong;

  bool aborted = false;
  session->text = recognise(model, samples, count, *session, aborted);
  if (aborted) return kAborted;
  // Replaces the text after recognition has run, so block delays and aborts still take effect.
  if (model.number("echo_vocabulary", 0)) session->text = vocabulary;
  // Only the flag is set; the text itself is not shortened.
  long truncate_above = model.number("truncate_above");
  session->truncated = truncate_above >= 0 && count > truncate_above;
  // Comes last, so the text is already stored and can be read despite the error status.
  if (model.number("repeat", 0)) return kRepeating;
  return 0;
}
#endif

// The pointer stays good until the session's next run or its end, so copy the text to keep it
// longer.
STAND_IN_EXPORT const char* transcribe_full_text(void* session) {
  return static_cast<Session*>(session)->text.c_str();
}

STAND_IN_EXPORT std::uint8_t transcribe_was_truncated(void* session) {
  return static_cast<Session*>(session)->truncated ? 1 : 0;
}
