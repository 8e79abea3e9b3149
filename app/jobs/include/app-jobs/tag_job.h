#pragma once
// Tag suggestions for new notes: the "kiv-tags" thread takes the newest
// request the UI thread sent after a note list refresh, and asks the local
// model once for each note created since the job started, preferring tags
// already used in the vault.

#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "kiv-core/vault.h"

namespace kiv::app {

// Built on the UI thread from the settings of the moment.
struct TagRequest {
  bool suggest_tags = false;
  std::string cleanup_provider{};
  std::string transcribe_provider{};
  std::map<std::string, std::string> speech_models{};
};

// The model's tags for a note body (given the vault's vocabulary and the
// note's own tags), or an error text.
using ProposeTags = std::function<Result<std::vector<std::string>>(
    const TagRequest& request, const std::string& body, const std::vector<std::string>& vocabulary,
    const std::vector<std::string>& tags)>;

// Every tag of every note, most used first, equal counts in byte order.
std::vector<std::string> tag_vocabulary(const std::vector<core::NoteRef>& notes);

// True when the trimmed body has at least 40 characters.
bool note_worth_tagging(std::string_view body);

struct TagJob {
  core::Vault vault;
  std::string tags_since;  // notes created before this are never considered
  ProposeTags propose;
  std::unordered_set<std::string> seen{};  // each note is considered once per run
};

// One pass over the vault with `request`.
void tag_pass(TagJob& job, const TagRequest& request);

// The thread body: ends when every sender of `requests` is gone.
void tag_suggestion_thread(Receiver<TagRequest> requests, TagJob job);

}  // namespace kiv::app
