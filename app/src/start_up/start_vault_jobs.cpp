/*
 * Connects the vault's background jobs to the rest of the application. start_vault_jobs hands
 * start_vault_job_threads the text recognition, an optional tag proposer and a callback for
 * listings. The callback touches no AppState itself: it posts each listing through post_to_main,
 * and the posted function updates the state and the tray.
 */
#include "kiv-app/start_vault_jobs.h"

#include <iostream>

#include "kiv-app/app_tray.h"
#include "kiv-app/background_results.h"
#include "kiv-app/build_identity.h"
#include "kiv-app/main_post.h"
#include "kiv-os/ocr.h"
#include "kiv-speech/dictation/service_backends.h"
#include "kiv-speech/dictation/tag_suggestions.h"

namespace kiv::app {

namespace {

// Tags from the clean-up model, with the speech settings of the request.
ProposeTags tag_proposer(speech::SpeechService speech) {
  // The returned function owns its speech service, so it stays usable after start_vault_jobs has
  // returned.
  return [speech = std::move(speech)](
             const TagRequest& request, const std::string& body,
             const std::vector<std::string>& vocabulary,
             const std::vector<std::string>& tags) -> Result<std::vector<std::string>> {
    // Built anew for each call from the request's own fields, so two requests with different
    // providers don't affect each other.
    speech::DictationPrefs prefs;
    prefs.cleanup_provider = request.cleanup_provider;
    prefs.transcribe_provider = request.transcribe_provider;
    prefs.speech_models = {request.speech_models.begin(), request.speech_models.end()};
    auto proposed =
        speech::suggest_tags(speech::speech_backends(speech), prefs, body, vocabulary, tags);
    // Callers see every speech failure as ErrorKind::internal; only the display text tells them
    // apart.
    if (!proposed) return fail(ErrorKind::internal, speech::display_text(proposed.error()));
    return std::move(*proposed);
  };
}

}  // namespace

std::optional<VaultJobsHandle> start_vault_jobs(core::Vault vault,
                                                std::shared_ptr<oskel::WindowAppHandle> app,
                                                std::optional<speech::SpeechService> speech) {
  VaultJobsServices services;
  services.recognize = [](const std::filesystem::path& program,
                          const std::vector<std::filesystem::path>& images) {
    return os::ocr_images(program, images);
  };
  services.companion_folder = companion_folder();
  // Without a speech service, propose keeps its default value.
  if (speech) services.propose = tag_proposer(std::move(*speech));
  return start_vault_job_threads(
      vault,
      [app = std::move(app)](std::optional<Sender<TagRequest>> tags, std::filesystem::path root,
                             std::vector<core::NoteRef> notes) {
        // The listing moves into the posted function, which is mutable so that it can move the
        // notes on; it can therefore deliver them only once.
        post_to_main(app,
                     [tags = std::move(tags), root = std::move(root), notes = std::move(notes)](
                         AppState& main, oskel::WindowRequests&) mutable {
                       on_vault_listing(main, root, std::move(notes), tags);
                       refresh_tray(main);
                     });
      },
      std::move(services), std::cerr);
}

}  // namespace kiv::app
