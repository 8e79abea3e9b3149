/*
 * Filters and sorts the model catalogue for display, and suggests an accurate, a balanced and a
 * fast model for a set of spoken languages. Listing prepares the search text once, keeps the
 * models that match, and sorts them by one numeric key with the download status as tie-breaker.
 * Suggesting gives each model that covers the languages its worst error, then picks per tier under
 * size, speed or error limits. Both work on pointers into the catalogue, so that vector must
 * outlive the results and stay unchanged.
 */
#include "kiv-speech/local/model_list.h"

#include <algorithm>
#include <limits>

#include "unicode_text.h"

namespace kiv::speech {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

ModelFileState state_of(const LocalModelQuery& query, const LocalModel& model) {
  // A query without states, or a model without an entry, counts as absent.
  if (!query.download_states) return ModelFileState::absent;
  auto found = query.download_states->find(model.id);
  return found == query.download_states->end() ? ModelFileState::absent : found->second;
}

bool lists_language(const LocalModel& model, const std::string& language) {
  return std::find(model.languages.begin(), model.languages.end(), language) !=
         model.languages.end();
}

std::string trim_lower(std::string_view text) {
  std::vector<unicode::Char> chars = unicode::decode(text);
  std::size_t first = 0, last = chars.size();
  while (first < last && unicode::is_js_space(chars[first].code)) ++first;
  while (last > first && unicode::is_js_space(chars[last - 1].code)) --last;
  if (first == last) return {};
  // Cuts from the first kept character to the end of the last one. For "  Tiny " the offsets are 2
  // and 5 and the last length is 1, so 4 bytes from 2 are taken, giving "tiny".
  return unicode::to_lower(text.substr(
      chars[first].offset, chars[last - 1].offset + chars[last - 1].length - chars[first].offset));
}

}  // namespace

// Lower ranks list first: the selected model on disk, others on disk, those in progress, then
// recommended and remaining absent ones. Being selected counts only once the file is present.
int local_model_status_rank(const LocalModelQuery& query, const LocalModel& model) {
  switch (state_of(query, model)) {
    case ModelFileState::present:
      return model.id == query.selected_model_id ? 0 : 1;
    case ModelFileState::downloading:
    case ModelFileState::verifying:
      return 2;
    case ModelFileState::absent:
      break;
  }
  return model.recommended ? 3 : 4;
}

// Every queried language must be supported, so an empty list lets all models through.
// prepared_search must already be trimmed and in lower case, as trim_lower leaves it, because only
// the model's text is lowered here.
bool local_model_matches(const LocalModelQuery& query, const std::string& prepared_search,
                         const LocalModel& model) {
  for (const std::string& language : query.languages)
    if (!lists_language(model, language)) return false;
  if (query.downloaded_only && state_of(query, model) != ModelFileState::present) return false;
  if (prepared_search.empty()) return true;
  return unicode::to_lower(model.name + " " + model.description).find(prepared_search) !=
         std::string::npos;
}

// Smaller keys come first. A model without an accuracy figure for the language, or without a speed
// figure, gets infinity and so lands at the end.
double local_model_sort_key(const LocalModelQuery& query, const std::string& sort_language,
                            const LocalModel& model) {
  switch (query.sort) {
    case LocalModelSort::accuracy: {
      const Accuracy* accuracy = model_accuracy(model, sort_language);
      return accuracy ? accuracy->error_percent : kInfinity;
    }
    case LocalModelSort::recommended:
      return local_model_status_rank(query, model);
    case LocalModelSort::size:
      return static_cast<double>(model.size);
    case LocalModelSort::speed:
      return model.benchmark.seconds_per_30s.value_or(kInfinity);
  }
  return kInfinity;
}

bool local_model_before(const LocalModelQuery& query, const std::string& sort_language,
                        const LocalModel& a, const LocalModel& b) {
  double key_a = local_model_sort_key(query, sort_language, a);
  double key_b = local_model_sort_key(query, sort_language, b);
  if (key_a < key_b) return true;
  if (key_a > key_b) return false;
  // Equal keys, including two infinities, fall back to the status rank. If that ties as well,
  // neither model comes before the other and the caller's stable sort keeps catalogue order.
  return local_model_status_rank(query, a) < local_model_status_rank(query, b);
}

std::vector<const LocalModel*> list_local_models(const LocalModelQuery& query,
                                                 const std::vector<LocalModel>* catalogue) {
  const std::vector<LocalModel>& models = catalogue ? *catalogue : local_models();
  const std::string search = trim_lower(query.search_text);
  const std::string sort_language = query.languages.empty() ? "en" : query.languages.front();
  std::vector<const LocalModel*> listed;
  for (const LocalModel& model : models)
    if (local_model_matches(query, search, model)) listed.push_back(&model);
  std::stable_sort(listed.begin(), listed.end(), [&](const LocalModel* a, const LocalModel* b) {
    return local_model_before(query, sort_language, *a, *b);
  });
  return listed;
}

// Scores a model by its weakest language: errors of 4 and 9 percent give 9. A model that lacks a
// figure for any spoken language is dropped, since its worst case is unknown.
std::vector<ScoredModel> local_model_scores(const std::vector<const LocalModel*>& candidates,
                                            const std::vector<std::string>& spoken) {
  std::vector<ScoredModel> scored;
  for (const LocalModel* model : candidates) {
    if (spoken.empty()) {
      // With no languages there is no error to compare. Minus infinity passes the error limit and
      // is equal for all models, so selection by error falls to tie_before.
      scored.push_back({model, -kInfinity});
      continue;
    }
    double worst = -kInfinity;
    bool complete = true;
    for (const std::string& language : spoken) {
      const Accuracy* accuracy = model_accuracy(*model, language);
      if (!accuracy) {
        complete = false;
        break;
      }
      worst = std::max(worst, accuracy->error_percent);
    }
    if (complete) scored.push_back({model, worst});
  }
  return scored;
}

namespace {

// Recommended first, then the smaller file; a stable sort keeps catalogue order.
bool tie_before(const LocalModel& a, const LocalModel& b) {
  if (a.recommended != b.recommended) return a.recommended;
  return a.size < b.size;
}

// Returns the eligible model with the smallest key, or null when none is eligible.
template <class Eligible, class Key>
const LocalModel* pick(const std::vector<ScoredModel>& scored, Eligible eligible, Key key) {
  std::vector<ScoredModel> pool;
  std::copy_if(scored.begin(), scored.end(), std::back_inserter(pool), eligible);
  std::stable_sort(pool.begin(), pool.end(), [&](const ScoredModel& a, const ScoredModel& b) {
    double ka = key(a), kb = key(b);
    if (ka != kb) return ka < kb;
    return tie_before(*a.model, *b.model);
  });
  return pool.empty() ? nullptr : pool.front().model;
}

}  // namespace

ModelTiers suggest_local_models(const std::vector<std::string>& spoken,
                                const std::vector<LocalModel>* catalogue) {
  const std::vector<LocalModel>& models = catalogue ? *catalogue : local_models();
  std::vector<const LocalModel*> candidates;
  for (const LocalModel& model : models) {
    bool all = std::all_of(spoken.begin(), spoken.end(), [&](const std::string& language) {
      return lists_language(model, language);
    });
    if (all) candidates.push_back(&model);
  }
  std::vector<ScoredModel> scored = local_model_scores(candidates, spoken);
  auto error = [](const ScoredModel& s) { return s.worst_error; };
  const LocalModel* accurate = pick(
      scored, [](const ScoredModel& s) { return s.model->size <= 3'000'000'000ull; }, error);
  const LocalModel* balanced = pick(
      scored,
      [](const ScoredModel& s) {
        const auto& speed = s.model->benchmark.seconds_per_30s;
        return speed && *speed <= 2.0 && s.model->size <= 1'200'000'000ull;
      },
      error);
  const LocalModel* fast = pick(
      scored,
      [](const ScoredModel& s) {
        // The has_value test also protects the key function below, which reads the speed without
        // checking it.
        return s.model->benchmark.seconds_per_30s.has_value() && s.worst_error <= 8.0;
      },
      [](const ScoredModel& s) { return *s.model->benchmark.seconds_per_30s; });

  ModelTiers tiers;
  // Empty tiers borrow from filled ones. If only accurate was found, it fills all three.
  if (accurate || balanced || fast) {
    tiers.accurate = accurate ? accurate : balanced ? balanced : fast;
    tiers.balanced = balanced ? balanced : accurate;
    tiers.fast = fast ? fast : balanced ? balanced : accurate;
    return tiers;
  }
  // Models cover the languages but none met a tier's limits or had the needed figures. All three
  // tiers then get the recommended model, or the smallest if none is recommended.
  if (candidates.empty()) return tiers;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LocalModel* a, const LocalModel* b) { return tie_before(*a, *b); });
  tiers.accurate = tiers.balanced = tiers.fast = candidates.front();
  return tiers;
}

}  // namespace kiv::speech
