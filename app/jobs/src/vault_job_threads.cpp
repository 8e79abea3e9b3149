/*
 * Wires up the jobs of a vault: it makes a channel for each optional job, starts its thread, and
 * gives the senders to the watch, which is started last. What happens on the way depends on two
 * checks, a usable service and a thread that could be started; if either is missing, the listing
 * and the other job go on without it.
 */
#include "app-jobs/vault_job_threads.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "kiv-core/ids.h"

namespace kiv::app {
namespace {

// A job that cannot get its thread is silently absent.
template <class Body>
bool start_detached(Body body) {
  // The std::thread constructor throws when the system has no thread to give, and body is then
  // destroyed along with its receiver.
  try {
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

std::optional<VaultJobsHandle> start_vault_job_threads(const core::Vault& vault,
                                                       PostVaultListing post,
                                                       VaultJobsServices services,
                                                       std::ostream& errors) {
  std::optional<Sender<Wake>> image_text;
  const auto program = find_ocr_program(std::getenv("PATH"), services.companion_folder);
  if (program && services.recognize) {
    auto [sender, receiver] = make_channel<Wake>();
    sender.send(Wake{});  // the first pass starts without waiting for a change
    // The detached thread outlives this call, so it owns copies of the vault, program and
    // callback. The lambda is mutable because it runs once and moves its receiver out.
    if (start_detached([receiver = std::move(receiver), vault, program = *program,
                        recognize = services.recognize]() mutable {
          image_text_thread(std::move(receiver), vault, program, recognize);
        }))
      image_text = std::move(sender);
  }
  std::optional<Sender<TagRequest>> tags;
  if (services.propose) {
    auto [sender, receiver] = make_channel<TagRequest>();
    // The timestamp is taken here, before the thread starts, so a note created while it is
    // starting still counts as new.
    if (start_detached([receiver = std::move(receiver),
                        job = TagJob{vault, core::now_timestamp(), *services.propose}]() mutable {
          tag_suggestion_thread(std::move(receiver), std::move(job));
        }))
      tags = std::move(sender);
  }
  // Both senders leave this function here; one kept behind would hold its job's channel open.
  return start_vault_watch(
      vault,
      [post = std::move(post), tags = std::move(tags)](std::filesystem::path root,
                                                       std::vector<core::NoteRef> notes) {
        post(tags, std::move(root), std::move(notes));
      },
      std::move(image_text), errors);
}

}  // namespace kiv::app
