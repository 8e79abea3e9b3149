#include "kiv-app/grants_worker.h"

#include "kiv-app/background_results.h"
#include "kiv-app/grants.h"
#include "kiv-app/main_post.h"
#include "kiv-os/recording_apps.h"

namespace kiv::app {

namespace {

GrantsResult look(const GrantsRequest& request) {
  GrantsResult result;
  result.key_flag = request.store && speech::load_credentials(*request.store, "gateway").state ==
                                         speech::CredentialState::Unusable;
  result.banner = permission_banner(
      core::missing_permission_rows(request.status, request.language).size(), request.language);
  result.conflicts = conflict_apps(os::recording_apps());
  return result;
}

}  // namespace

GrantsWorker::GrantsWorker() : m_thread([this](std::stop_token stop) { run(std::move(stop)); }) {}

GrantsWorker::~GrantsWorker() {
  m_thread.request_stop();
}

void GrantsWorker::refresh(GrantsRequest request) {
  {
    std::lock_guard lock(m_mutex);
    m_request = std::move(request);
    m_asked = true;
  }
  m_wake.notify_one();
}

std::uint64_t GrantsWorker::looks() const {
  std::lock_guard lock(m_mutex);
  return m_looks;
}

void GrantsWorker::run(std::stop_token stop) {
  std::unique_lock lock(m_mutex);
  while (!stop.stop_requested()) {
    m_wake.wait(lock, stop, [&] { return m_asked; });
    if (stop.stop_requested()) return;
    m_asked = false;
    const GrantsRequest request = *m_request;
    lock.unlock();
    post_to_main(request.app,
                 [result = look(request)](AppState& main, oskel::WindowRequests&) mutable {
                   return on_grants_refreshed(main, std::move(result));
                 });
    lock.lock();
    ++m_looks;
  }
}

}  // namespace kiv::app
