#pragma once
// The local models page's list: which catalogue entries pass its filter,
// in which order, and which entries it suggests for the user's languages.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kiv-speech/local/local_model.h"
#include "kiv-speech/local/model_store.h"

namespace kiv::speech {

enum class LocalModelSort : std::uint8_t { accuracy = 0, recommended = 1, size = 2, speed = 3 };

struct LocalModelQuery {
  std::string selected_model_id{};
  std::vector<std::string> languages{};
  std::string search_text{};
  const std::map<std::string, ModelFileState>* download_states = nullptr;
  LocalModelSort sort = LocalModelSort::accuracy;
  bool downloaded_only = false;
};

// Entries of `catalogue` (the built-in one when null) that match, in display order.
std::vector<const LocalModel*> list_local_models(
    const LocalModelQuery& query, const std::vector<LocalModel>* catalogue = nullptr);
bool local_model_matches(const LocalModelQuery& query, const std::string& prepared_search,
                         const LocalModel& model);
double local_model_sort_key(const LocalModelQuery& query, const std::string& sort_language,
                            const LocalModel& model);
bool local_model_before(const LocalModelQuery& query, const std::string& sort_language,
                        const LocalModel& a, const LocalModel& b);
// 0 present and selected … 4 absent and not recommended.
int local_model_status_rank(const LocalModelQuery& query, const LocalModel& model);

struct ModelTiers {
  const LocalModel* accurate = nullptr;
  const LocalModel* balanced = nullptr;
  const LocalModel* fast = nullptr;
};

struct ScoredModel {
  const LocalModel* model = nullptr;
  double worst_error = 0;  // the largest error percent over the spoken languages
};

ModelTiers suggest_local_models(const std::vector<std::string>& spoken,
                                const std::vector<LocalModel>* catalogue = nullptr);
std::vector<ScoredModel> local_model_scores(const std::vector<const LocalModel*>& candidates,
                                            const std::vector<std::string>& spoken);

}  // namespace kiv::speech
