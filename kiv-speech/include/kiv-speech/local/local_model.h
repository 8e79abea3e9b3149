#pragma once
// The catalogue of downloadable local speech models: one record per model
// with its download coordinates, expected size and digest, languages and
// measured accuracy and speed. Built once from the text compiled into the
// program, read-only afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::speech {

struct Accuracy {
  std::string grade;         // "A+" … "F", data, never derived
  double error_percent = 0;  // word error rate; may exceed 100
};

struct Benchmark {
  std::map<std::string, Accuracy> accuracy;  // by language code
  std::optional<double> seconds_per_30s{};   // none: not measured
};

struct LocalModel {
  std::string id;  // "owner/repository", also the model's key everywhere
  std::string revision;
  std::string name;
  std::string description;
  std::optional<std::string> description_windows{};
  std::string filename;
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  std::string license;
  std::vector<std::string> languages;
  Benchmark benchmark;
  bool recommended = false;
  bool supports_streaming = false;
  bool supports_language_detection = false;
  bool supports_translation = false;
};

inline constexpr std::string_view kDefaultLocalModelId = "didoz-computer/parakeet-tdt-0.6b-v3-gguf";

// Reads a catalogue text: a JSON array of model objects. Unknown keys are
// skipped; a repeated or missing key, a wrong type or trailing text fails.
Result<std::vector<LocalModel>> parse_local_models(std::string_view text);

// The built-in catalogue, built on first use. A built-in text that does not
// parse stops the program with a message starting "local_models.json".
const std::vector<LocalModel>& local_models();

// The entry with exactly this id, else the default entry, else none.
const LocalModel* local_model_or_default(std::string_view model_id);
const LocalModel* find_local_model(const std::vector<LocalModel>& catalogue,
                                   std::string_view model_id);

// The "speechModels" setting: "transcribe:<provider>" / "cleanup:<provider>"
// -> model id.
using SpeechModelChoices = std::map<std::string, std::string, std::less<>>;

// The local model in use: the valid choice kept for transcription with the
// provider "local", else the default entry; none only when the catalogue
// lacks the default.
const LocalModel* selected_local_model(const SpeechModelChoices& speech_models);

// Every language code any entry lists, sorted byte-wise, each once.
const std::vector<std::string>& local_model_languages();

// The accuracy figure for one language, when the entry has one.
const Accuracy* model_accuracy(const LocalModel& model, std::string_view language);

}  // namespace kiv::speech
