#pragma once
// The one thread that gathers the main window's banners: it looks when
// asked (at start, on focus, a reported recorder, and every 30 s from the
// main window's tick), so the looks, which read the keyring and the
// process list, stay off the UI thread.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "kiv-core/onboarding.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// What one look needs, copied for the worker.
struct GrantsRequest {
  std::optional<speech::CredentialStore> store;
  core::PermissionStatus status;
  i18n::UiLanguage language = i18n::kEnglish;
  std::shared_ptr<oskel::WindowAppHandle> app;
};

class GrantsWorker {
 public:
  GrantsWorker();
  ~GrantsWorker();  // stops and joins; a look in progress finishes first
  GrantsWorker(const GrantsWorker&) = delete;
  GrantsWorker& operator=(const GrantsWorker&) = delete;

  // Takes the newest request and has the worker look at once.
  void refresh(GrantsRequest request);
  // Looks the worker has finished, for tests.
  std::uint64_t looks() const;

 private:
  void run(std::stop_token stop);

  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::optional<GrantsRequest> m_request;
  bool m_asked = false;
  std::uint64_t m_looks = 0;
  std::jthread m_thread;
};

}  // namespace kiv::app
