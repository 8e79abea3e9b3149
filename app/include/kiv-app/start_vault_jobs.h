#pragma once
// The jobs of the open vault as the application runs them: the change watch
// posts each fresh listing to the main window, the image text job runs the
// OCR program, and the tag job (only with a speech service) asks the
// clean-up model. Dropping the handle stops all three.

#include <memory>
#include <optional>

#include "app-jobs/vault_job_threads.h"
#include "kiv-core/vault.h"
#include "kiv-speech/local/speech_service.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// Nothing when the vault cannot be watched ("kiv: can't watch the vault: …"
// on standard error).
std::optional<VaultJobsHandle> start_vault_jobs(core::Vault vault,
                                                std::shared_ptr<oskel::WindowAppHandle> app,
                                                std::optional<speech::SpeechService> speech);

}  // namespace kiv::app
