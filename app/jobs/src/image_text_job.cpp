/*
 * Adds recognized text to note images that have none, one limited batch at a time. The thread
 * waits for a wake-up, empties the queue so that a burst counts once, and repeats passes for as
 * long as they save something. Each pass lists the vault afresh and so works from what the
 * previous one stored.
 */
#include "app-jobs/image_text_job.h"

#include <pthread.h>

#include <map>

#include "kiv-core/attachments.h"
#include "kiv-core/image_texts.h"
#include "kiv-core/vault_updates.h"

namespace kiv::app {
namespace {

struct PendingImage {
  std::string note_id;
  std::string file_name;
  std::filesystem::path path;
};

}  // namespace

// True means that at least one note was updated. A pass that fails or yields no text must return
// false, or the thread would send the same images round without end.
bool image_text_pass(const core::Vault& vault, const std::filesystem::path& program,
                     const RecognizeImageTexts& recognize) {
  auto notes = core::vault_list_notes(vault);
  if (!notes) return false;
  std::vector<PendingImage> batch;
  for (const core::NoteRef& note : *notes) {
    for (auto& [name, path] : core::images_without_text(vault.root, *note)) {
      if (batch.size() == kImageTextBatch) break;
      batch.push_back({note->note.id, name, path});
    }
    if (batch.size() == kImageTextBatch) break;
  }
  if (batch.empty()) return false;
  std::vector<std::filesystem::path> paths;
  for (const PendingImage& image : batch) paths.push_back(image.path);
  const std::optional<std::string> answer = recognize(program, paths);
  if (!answer) return false;
  // Answers are matched to images by position, so paths and batch must keep the same order.
  auto texts = core::image_texts_from_json(*answer, batch.size());
  if (!texts) return false;

  // Grouped by note, so that a note with several images is updated in one call.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_note;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // No text: tried again in a later pass.
    if ((*texts)[i]) by_note[batch[i].note_id].emplace_back(batch[i].file_name, *(*texts)[i]);
  }
  std::size_t saved = 0;
  for (const auto& [id, pairs] : by_note)
    saved += core::set_image_text(vault, id, pairs).has_value();
  return saved > 0;
}

void image_text_thread(Receiver<Wake> wakes, core::Vault vault, std::filesystem::path program,
                       RecognizeImageTexts recognize) {
  pthread_setname_np(pthread_self(), "kiv-ocr");
  while (wakes.recv()) {
    while (wakes.try_recv()) {
    }
    while (image_text_pass(vault, program, recognize)) {
    }
  }
}

}  // namespace kiv::app
