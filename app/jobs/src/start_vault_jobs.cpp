/*
 * Starts the background jobs of a vault, the optional ones first, because the watch started last
 * takes over their senders. This function keeps no sender, so a watch that fails to start also
 * closes these channels and lets the job threads end.
 */
#include "app-jobs/start_vault_jobs.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "kiv-core/ids.h"

namespace kiv::app {

std::optional<VaultJobsHandle> start_vault_jobs(const core::Vault& vault, PostVaultListing post,
                                                VaultJobsServices services, std::ostream& errors) {
  std::optional<Sender<Wake>> image_text;
  const auto program = find_ocr_program(std::getenv("PATH"), services.companion_folder);
  if (program && services.recognize) {
    auto [sender, receiver] = make_channel<Wake>();
    sender.send(Wake{});  // the first pass starts without waiting for a change
    try {
      std::thread(image_text_thread, std::move(receiver), vault, *program, services.recognize)
          .detach();
      // Set only once the thread runs; otherwise it stays empty and the watch wakes nobody.
      image_text = std::move(sender);
    } catch (const std::system_error&) {
    }
  }
  std::optional<Sender<TagRequest>> tags;
  if (services.propose) {
    auto [sender, receiver] = make_channel<TagRequest>();
    try {
      // The current time becomes the job's lower limit, so notes created earlier get no proposals.
      std::thread(tag_suggestion_thread, std::move(receiver),
                  TagJob{vault, core::now_timestamp(), *services.propose})
          .detach();
      tags = std::move(sender);
    } catch (const std::system_error&) {
    }
  }
  return start_vault_watch(
      vault,
      [post = std::move(post), tags = std::move(tags)](std::filesystem::path root,
                                                       std::vector<core::NoteRef> notes) {
        // Each listing carries its own copy of the tag sender, or none without a tag job.
        post(tags, std::move(root), std::move(notes));
      },
      std::move(image_text), errors);
}

}  // namespace kiv::app
