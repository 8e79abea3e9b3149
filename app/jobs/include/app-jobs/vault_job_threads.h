#pragma once
// The threads of an open vault's three jobs: the change watch, the image
// text job (when an OCR program is found) and the tag job (when a tag
// proposer is given), with the services they use handed in, so that they
// run without the application around them. Dropping the returned handle
// stops them all: the watch ends, its thread drops the other channels'
// senders, and each job ends when it next waits.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <vector>

#include "app-jobs/image_text_job.h"
#include "app-jobs/tag_job.h"
#include "app-jobs/vault_jobs.h"

namespace kiv::app {

// Posts a fresh listing to the UI thread with a tag sender for the request
// the UI side sends from the settings of the moment.
using PostVaultListing =
    std::function<void(std::optional<Sender<TagRequest>> tags, std::filesystem::path root,
                       std::vector<core::NoteRef> notes)>;

struct VaultJobsServices {
  RecognizeImageTexts recognize;           // how the OCR program is run
  std::optional<ProposeTags> propose;      // none without a speech service
  std::filesystem::path companion_folder;  // where "kiv-ocr" would be
};

std::optional<VaultJobsHandle> start_vault_job_threads(const core::Vault& vault,
                                                       PostVaultListing post,
                                                       VaultJobsServices services,
                                                       std::ostream& errors);

}  // namespace kiv::app
