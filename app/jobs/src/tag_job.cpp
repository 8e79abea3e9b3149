/*
 * Proposes tags for new notes, using the tags already found in the vault as vocabulary. The thread
 * keeps only the newest waiting request and runs one pass over a fresh listing; the job's set of
 * seen ids lasts between passes, so a note is considered once.
 */
#include "app-jobs/tag_job.h"

#include <pthread.h>

#include <algorithm>

#include "kiv-core/vault_updates.h"

namespace kiv::app {

std::vector<std::string> tag_vocabulary(const std::vector<core::NoteRef>& notes) {
  std::map<std::string, std::size_t> counts;
  for (const core::NoteRef& note : notes)
    for (const std::string& tag : note->note.tags) ++counts[tag];
  std::vector<std::pair<std::string, std::size_t>> sorted(counts.begin(), counts.end());
  // The map hands the tags over by name and the stable sort keeps that order among equal counts: a
  // once, c and b three times each gives b, c, a.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> out;
  for (auto& [tag, count] : sorted) out.push_back(std::move(tag));
  return out;
}

bool note_worth_tagging(std::string_view body) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!body.empty() && space(body.front())) body.remove_prefix(1);
  while (!body.empty() && space(body.back())) body.remove_suffix(1);
  std::size_t characters = 0;
  // UTF-8 continuation bytes look like 10xxxxxx and are not counted, so the two bytes of "é" add
  // one.
  for (unsigned char c : body) characters += (c & 0xc0) != 0x80;  // code points, not bytes
  return characters >= 40;
}

void tag_pass(TagJob& job, const TagRequest& request) {
  auto notes = core::vault_list_notes(job.vault);
  if (!notes) return;
  const std::vector<std::string> vocabulary = tag_vocabulary(*notes);
  for (const core::NoteRef& note : *notes) {
    if (note->note.created < job.tags_since) continue;
    // Marked before the checks below, so a note passed over as archived, too short or while
    // suggestions were off is not taken up by a later pass.
    if (!job.seen.insert(note->note.id).second) continue;
    if (!request.suggest_tags || note->note.archived) continue;
    if (!note->note.suggested_tags.empty() || !note_worth_tagging(note->body)) continue;
    auto tags = job.propose(request, note->body, vocabulary, note->note.tags);
    if (tags && !tags->empty()) (void)core::set_suggested_tags(job.vault, note->note.id, *tags);
  }
}

void tag_suggestion_thread(Receiver<TagRequest> requests, TagJob job) {
  pthread_setname_np(pthread_self(), "kiv-tags");
  while (auto request = requests.recv()) {
    // Older requests are dropped because a pass covers the whole vault anyway.
    TagRequest newest = std::move(*request);
    while (auto later = requests.try_recv()) newest = std::move(*later);
    tag_pass(job, newest);
  }
}

}  // namespace kiv::app
