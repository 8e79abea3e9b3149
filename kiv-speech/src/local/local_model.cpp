/*
 * Turns the built-in catalogue JSON into LocalModel values and answers lookups on them. Parsing
 * refuses repeated keys first, then the readers check types and required keys, and errors travel
 * up through KIV_TRY until parse_local_models adds the entry's index. The built-in text is parsed
 * once, on first use, and the lookups on it hand out pointers and references into static data that
 * is not changed afterwards.
 */
#include "kiv-speech/local/local_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "local/local_models_data.h"
#include "local/repeated_keys.h"

namespace kiv::speech {
namespace {

using json::Json;

// The key serves only to name the member in the message; for an element of "languages" it is the
// list's key.
Result<std::string> text_of(const Json& value, std::string_view key) {
  if (!value.is_string())
    return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be a string");
  return value.get<std::string>();
}

// Integers pass too and are converted, so 5 and 5.0 read the same.
Result<double> number_of(const Json& value, std::string_view key) {
  if (!value.is_number())
    return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be a number");
  return value.get<double>();
}

Result<bool> flag_of(const Json& value, std::string_view key) {
  if (!value.is_boolean())
    return fail(ErrorKind::parse, "\"" + std::string(key) + "\" must be true or false");
  return value.get<bool>();
}

// Both keys are required, and the flags record their presence because a default value could not be
// told from one that was given. Other keys are ignored.
Result<Accuracy> read_accuracy(const Json& value) {
  if (!value.is_object()) return fail(ErrorKind::parse, "an accuracy must be an object");
  Accuracy accuracy;
  bool grade = false, percent = false;
  for (const auto& [key, member] : value.items()) {
    if (key == "grade") {
      accuracy.grade = KIV_TRY(text_of(member, key));
      grade = true;
    } else if (key == "errorPercent") {
      accuracy.error_percent = KIV_TRY(number_of(member, key));
      percent = true;
    }
  }
  if (!grade) return fail(ErrorKind::parse, "missing key \"grade\"");
  if (!percent) return fail(ErrorKind::parse, "missing key \"errorPercent\"");
  return accuracy;
}

// "accuracy" must be present but may be an empty object. "secondsPer30s" may be missing or null,
// and the field then keeps its default.
Result<Benchmark> read_benchmark(const Json& value) {
  if (!value.is_object()) return fail(ErrorKind::parse, "\"benchmark\" must be an object");
  Benchmark benchmark;
  bool accuracy_seen = false;
  for (const auto& [key, member] : value.items()) {
    if (key == "accuracy") {
      if (!member.is_object()) return fail(ErrorKind::parse, "\"accuracy\" must be an object");
      for (const auto& [language, figure] : member.items())
        benchmark.accuracy[language] = KIV_TRY(read_accuracy(figure));
      accuracy_seen = true;
    } else if (key == "secondsPer30s") {
      if (!member.is_null()) benchmark.seconds_per_30s = KIV_TRY(number_of(member, key));
    }
  }
  if (!accuracy_seen) return fail(ErrorKind::parse, "missing key \"accuracy\"");
  return benchmark;
}

// Walks the members in whatever order they come and notes each recognised key, then checks the
// notes against the required list. A wrong type fails at once, so that error is reported ahead of
// a missing key.
Result<LocalModel> read_model(const Json& value) {
  if (!value.is_object()) return fail(ErrorKind::parse, "a model must be an object");
  LocalModel model;
  std::set<std::string> seen;
  for (const auto& [key, member] : value.items()) {
    if (key == "id")
      model.id = KIV_TRY(text_of(member, key));
    else if (key == "revision")
      model.revision = KIV_TRY(text_of(member, key));
    else if (key == "name")
      model.name = KIV_TRY(text_of(member, key));
    else if (key == "description")
      model.description = KIV_TRY(text_of(member, key));
    else if (key == "descriptionWindows")
      model.description_windows = KIV_TRY(text_of(member, key));
    else if (key == "filename")
      model.filename = KIV_TRY(text_of(member, key));
    else if (key == "sha256")
      model.sha256 = KIV_TRY(text_of(member, key));
    else if (key == "license")
      model.license = KIV_TRY(text_of(member, key));
    else if (key == "benchmark")
      model.benchmark = KIV_TRY(read_benchmark(member));
    else if (key == "recommended")
      model.recommended = KIV_TRY(flag_of(member, key));
    else if (key == "supportsStreaming")
      model.supports_streaming = KIV_TRY(flag_of(member, key));
    else if (key == "supportsLanguageDetection")
      model.supports_language_detection = KIV_TRY(flag_of(member, key));
    else if (key == "supportsTranslation")
      model.supports_translation = KIV_TRY(flag_of(member, key));
    else if (key == "size") {
      // Checked more strictly than number_of: -1 and 12.5 are both refused, as a size counts whole
      // bytes in an unsigned field.
      if (!member.is_number_unsigned())
        return fail(ErrorKind::parse, "\"size\" must be a non-negative integer");
      model.size = member.get<std::uint64_t>();
    } else if (key == "languages") {
      if (!member.is_array()) return fail(ErrorKind::parse, "\"languages\" must be an array");
      for (const Json& language : member)
        model.languages.push_back(KIV_TRY(text_of(language, key)));
    } else {
      // Unknown keys skip the insert below and are otherwise harmless.
      continue;
    }
    seen.insert(key);
  }
  // "descriptionWindows" is read above but not listed here, which makes it the one optional key. A
  // key added to the reader must be added here too if it is required.
  for (std::string_view required :
       {"id", "revision", "name", "description", "filename", "size", "sha256", "license",
        "languages", "benchmark", "recommended", "supportsStreaming", "supportsLanguageDetection",
        "supportsTranslation"}) {
    if (!seen.contains(std::string(required)))
      return fail(ErrorKind::parse, "missing key \"" + std::string(required) + "\"");
  }
  return model;
}

// Every key given twice in one object is an error, except a language code in
// an accuracy map ([model, "benchmark", "accuracy", code]): the later wins.
bool refused_in_catalogue(const std::vector<std::string>& path) {
  return !(path.size() == 4 && path[1] == "benchmark" && path[2] == "accuracy");
}

}  // namespace

// One bad entry fails the whole catalogue. Indexes count from 0, so a third model without a digest
// gives: entry 2: missing key "sha256".
Result<std::vector<LocalModel>> parse_local_models(std::string_view text) {
  Json root = KIV_TRY(parse_json_refusing(text, refused_in_catalogue));
  if (!root.is_array()) return fail(ErrorKind::parse, "the catalogue must be an array");
  std::vector<LocalModel> models;
  models.reserve(root.size());
  for (std::size_t i = 0; i < root.size(); ++i) {
    // Not wrapped in KIV_TRY, so that the index can be put in front of the message.
    Result<LocalModel> model = read_model(root[i]);
    if (!model)
      return fail(ErrorKind::parse, "entry " + std::to_string(i) + ": " + model.error().message);
    models.push_back(std::move(*model));
  }
  return models;
}

// The static initialiser runs once even when several threads call at the same time. A catalogue
// that does not parse ends the program, so callers have no error to handle.
const std::vector<LocalModel>& local_models() {
  static const std::vector<LocalModel> catalogue = [] {
    Result<std::vector<LocalModel>> parsed = parse_local_models(local_models_json());
    if (!parsed) {
      std::fprintf(stderr, "local_models.json: %s\n", parsed.error().message.c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return catalogue;
}

// The id must match exactly, and the first match wins. The pointer goes into the given vector and
// is valid only while that vector lives unchanged.
const LocalModel* find_local_model(const std::vector<LocalModel>& catalogue,
                                   std::string_view model_id) {
  for (const LocalModel& model : catalogue)
    if (model.id == model_id) return &model;
  return nullptr;
}

// Null only when the catalogue lacks the default model as well, so callers can pass an id that no
// longer exists.
const LocalModel* local_model_or_default(std::string_view model_id) {
  if (const LocalModel* model = find_local_model(local_models(), model_id)) return model;
  return find_local_model(local_models(), kDefaultLocalModelId);
}

// Union of all models' languages, built once: lists of "en", "de" and "en", "fr" give "de", "en",
// "fr".
const std::vector<std::string>& local_model_languages() {
  static const std::vector<std::string> languages = [] {
    std::vector<std::string> all;
    for (const LocalModel& model : local_models())
      all.insert(all.end(), model.languages.begin(), model.languages.end());
    // std::unique removes only equal neighbours, so the sort has to come first.
    std::stable_sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  return languages;
}

// Null means there is no figure for that language. The code is looked up as given, with no
// fallback from a regional tag to its base, and the pointer lives as long as the model's map
// entry.
const Accuracy* model_accuracy(const LocalModel& model, std::string_view language) {
  auto found = model.benchmark.accuracy.find(std::string(language));
  return found == model.benchmark.accuracy.end() ? nullptr : &found->second;
}

}  // namespace kiv::speech
