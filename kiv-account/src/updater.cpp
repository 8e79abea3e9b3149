/*
 * Carries an update from the manifest check through the download to the hand-over to the
 * installer, as events on a shared state machine. Each step goes through apply_update_event, which
 * changes the state under updater.mutex and tells the host after the lock is released.
 * check_for_update leaves a verified release in pending, and download_update turns it into a
 * staged package in its own work folder. Both fields share the mutex with the state and are
 * written before the event that announces them, so a host that reacts to the event finds them
 * filled.
 */
#include "kiv-account/updater.h"

#include <chrono>

#include "ascii_case.h"
#include "kiv-account/entry_signature.h"
#include "kiv-account/install.h"
#include "kiv-account/update_download.h"
#include "kiv-account/update_fetch.h"
#include "kiv-account/update_texts.h"

namespace kiv::account {
namespace {

namespace fs = std::filesystem;

// A clock set before 1970 gives a negative count, which becomes 0 instead of wrapping to a huge
// unsigned value.
std::uint64_t wall_clock_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Digests compare without regard to case, so "AB12" and "ab12" with equal versions are one
// release.
bool same_release(const Release& a, const Release& b) {
  return a.version == b.version && ascii_lower(a.sha256) == ascii_lower(b.sha256);
}

// Stricter than same_release: the paths must match too, so a staged update replaced by another
// download of the same version does not pass for the earlier one.
bool same_staged(const StagedUpdate& a, const StagedUpdate& b) {
  return same_release(a.release, b.release) && a.release.url == b.release.url &&
         a.release.size == b.release.size && a.package == b.package &&
         a.work_folder == b.work_folder;
}

void report_up_to_date(Updater& updater) {
  apply_update_event(updater, event::NoUpdate{updater.config.current_version, updater.now_ms()});
}

// Puts pending back before the event, because the check may have started from a state where the
// two no longer agree.
void restore_staged(Updater& updater, const StagedUpdate& staged) {
  {
    std::lock_guard lock(updater.mutex);
    updater.pending = staged.release;
  }
  apply_update_event(updater, event::StagedFound{staged.release.version});
}

std::string manifest_url(const UpdateConfig& config) {
  return update_base_url(config) + "/latest.json";
}

// Ends a check that got no usable release. With a snapshot that is still the staged update, the
// download is offered again and the error is dropped. Otherwise the error is logged, and only a
// check asked for in the settings shows a failure; a background one ends with CheckAbandoned.
void check_failed(Updater& updater, CheckMode mode, const NetError& error,
                  const std::optional<StagedUpdate>& snapshot) {
  if (snapshot) {
    bool still_staged = false;
    {
      // The lock covers just the comparison, since restore_staged takes the same mutex itself.
      std::lock_guard lock(updater.mutex);
      still_staged = updater.staged && same_staged(*updater.staged, *snapshot);
    }
    // A failed check never hides a download that is still good.
    if (still_staged) return restore_staged(updater, *snapshot);
  }
  bool requested = mode == CheckMode::from_settings;
  CheckFailure failure = classify_check_failure(error, requested, manifest_url(updater.config));
  updater.host.host_log(failure.detail + " " + error.message);
  if (!requested) {
    apply_update_event(updater, event::CheckAbandoned{});
    return;
  }
  apply_update_event(updater,
                     event::Failure{short_failure_text(render_account_text(*failure.body))});
}

}  // namespace

Updater::Updater(UpdateConfig config_, UpdateHost& host_)
    : config(std::move(config_)), host(host_), now_ms(wall_clock_ms) {}

// A restart script still held here is let go, not waited for.
Updater::~Updater() {
  if (restart_script) restart_script->detach();
}

// Returns false when update_transition refuses the event in the current state; nothing changes
// then and the host is not told. Callers use that answer as a gate before they touch files or
// pending.
bool apply_update_event(Updater& updater, const UpdateEvent& event) {
  UpdateState copy;
  {
    std::lock_guard lock(updater.mutex);
    auto next = update_transition(updater.state, event);
    if (!next) return false;
    updater.state = std::move(*next);
    copy = updater.state;
  }
  // The host gets a copy outside the lock, so its handler may call back into functions here that
  // take the mutex.
  updater.host.state_changed(copy);
  return true;
}

UpdateState current_update_state(Updater& updater) {
  std::lock_guard lock(updater.mutex);
  return updater.state;
}

// Swapping the value out under the lock means that of two callers only one gets the folder to
// delete. The slow removal runs unlocked, and its errors are ignored.
void discard_staged_update(Updater& updater) {
  std::optional<StagedUpdate> staged;
  {
    std::lock_guard lock(updater.mutex);
    staged.swap(updater.staged);
  }
  if (!staged) return;
  std::error_code ignored;
  fs::remove_all(staged->work_folder, ignored);
}

UpdateOutcome check_for_update(Updater& updater, CheckMode mode) {
  const UpdateConfig& config = updater.config;
  if (!config.packaged) {
    if (mode == CheckMode::background) return outcome::Nothing{};
    // The failure is posted only if the check could start, so a refused CheckStarted leaves the
    // present state as it is.
    if (apply_update_event(updater, event::CheckStarted{}))
      apply_update_event(updater, event::Failure{short_failure_text(
                                      render_account_text(account_text_key("update.unpackaged")))});
    return outcome::Nothing{};
  }

  std::optional<StagedUpdate> snapshot;
  {
    std::lock_guard lock(updater.mutex);
    // Taken before CheckStarted, which may replace the Ready state this test relies on.
    if (std::holds_alternative<state::Ready>(updater.state) && updater.staged)
      snapshot = updater.staged;
  }
  if (!apply_update_event(updater, event::CheckStarted{})) return outcome::Nothing{};
  if (!snapshot) {
    discard_staged_update(updater);
    std::lock_guard lock(updater.mutex);
    updater.pending.reset();
  }

  auto fetched = fetch_release_manifest(config);
  // The result has two layers: the outer one says whether the fetch worked, the inner one is empty
  // when there is no release to offer.
  if (fetched && !*fetched) {
    report_up_to_date(updater);
    return outcome::Nothing{};
  }
  if (!fetched) {
    check_failed(updater, mode, fetched.error(), snapshot);
    return outcome::Nothing{};
  }
  const Release& release = **fetched;
  if (snapshot && same_release(snapshot->release, release)) {
    restore_staged(updater, *snapshot);
    return outcome::Nothing{};
  }

  // The manifest names another release, so the old package goes. From here the snapshot no longer
  // equals updater.staged, and a bad signature below ends in check_failed's failure path, not in a
  // restore.
  discard_staged_update(updater);
  {
    std::lock_guard lock(updater.mutex);
    updater.pending.reset();
  }
  bool muted = updater.host.prompts_muted();
  // Checked before the version is compared or shown. A missing signature is passed as empty text
  // and so refused like a wrong one.
  if (!verify_entry_signature(config.public_key, release.kind, release.version, release.sha256,
                              release.size, release.signature.value_or(""))) {
    check_failed(updater, mode, NetError{"", kBadSignatureText}, snapshot);
    return outcome::Nothing{};
  }

  switch (decide_release(config.current_version, release.version)) {
    case ReleaseDecision::unreadable:
      updater.host.host_log("update check skipped for an invalid version (" + manifest_url(config) +
                            ")");
      apply_update_event(updater, event::Failure{short_failure_text("Couldn't check for updates")});
      return outcome::Nothing{};
    case ReleaseDecision::not_newer:
      report_up_to_date(updater);
      return outcome::Nothing{};
    case ReleaseDecision::newer:
      break;
  }

  AccountText notes = release_notes_message(release.notes);
  {
    std::lock_guard lock(updater.mutex);
    updater.pending = release;
  }
  apply_update_event(updater, event::UpdateFound{release.version});
  bool announced = false;
  {
    std::lock_guard lock(updater.mutex);
    // The insert stands first so that it runs even when prompts are muted. For 2.4.0 the first
    // check inserts it and may prompt; the next finds it present, sets announced and stays quiet.
    // A check from the settings records the version too.
    announced = !updater.announced_versions.insert(release.version).second || muted;
  }
  if (mode == CheckMode::from_settings || announced) return outcome::Nothing{};
  if (!updater.host.offer_update(release.version, notes)) return outcome::Nothing{};
  return download_update(updater, true);
}

UpdateOutcome download_update(Updater& updater, bool prompted) {
  std::optional<Release> release;
  {
    std::lock_guard lock(updater.mutex);
    release = updater.pending;
  }
  if (!release) return outcome::Nothing{};
  if (updater.config.install_kind == InstallKind::unpackaged)
    return outcome::OpenPage{std::string(kProductDownloadPage)};
  // The state can change between this look and the event below, so the event's own answer is
  // tested as well.
  if (!std::holds_alternative<state::Available>(current_update_state(updater)))
    return outcome::Nothing{};
  if (!apply_update_event(updater, event::DownloadStarted{})) return outcome::Nothing{};
  discard_staged_update(updater);

  fs::path work_folder;
  NetResult<void> downloaded;
  fs::path package;
  // A folder that can't be made becomes a download error, so both failures share the clean-up and
  // report at the end. work_folder stays empty in that case and nothing is removed.
  if (auto folder = make_update_work_folder(); !folder) {
    downloaded = net_fail(folder.error().message);
  } else {
    work_folder = *folder;
    package = work_folder / package_file_name(updater.config.install_kind, release->version);
    // The callbacks hold the reporter by reference, so they may be called only while this block
    // runs.
    DownloadProgressReporter reporter(updater);
    DownloadCallbacks callbacks{
        .progress = [&](std::uint64_t done, std::uint64_t total,
                        bool final) { reporter.on_download_progress(done, total, final); },
        .verifying = [&] { reporter.on_download_verifying(); }};
    downloaded = download_and_verify(*release, package, updater.config, callbacks);
  }

  if (downloaded) {
    {
      std::lock_guard lock(updater.mutex);
      updater.staged = StagedUpdate{*release, work_folder, package};
    }
    apply_update_event(updater, event::DownloadReady{});
    if (prompted && updater.host.offer_install(release->version))
      return install_and_restart(updater);
    return outcome::Nothing{};
  }

  if (!work_folder.empty()) {
    std::error_code ignored;
    fs::remove_all(work_folder, ignored);
  }
  // The log gets the full error, the user the shortened text.
  updater.host.host_log(debug_form(downloaded.error()));
  std::string shown =
      short_failure_text(user_failure_text(downloaded.error().message, kDownloadStoppedText));
  apply_update_event(updater, event::Failure{shown});
  if (prompted) updater.host.show_update_alert("Update aborted", shown);
  return outcome::Nothing{};
}

void DownloadProgressReporter::on_download_progress(std::uint64_t received, std::uint64_t total,
                                                    bool final) {
  std::uint64_t now = m_updater.now_ms();
  // Signed, so a clock that stepped back pauses reports instead of flooding.
  auto since = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(m_last_report_ms);
  // With the last report at 5000, a call at 5060 is skipped and one at 5100 passes. After the
  // clock steps back to 3000 the difference is -2000, so reports wait until it reads 5100 again.
  // The final call always passes.
  if (!final && since < 100) return;
  m_last_report_ms = now;
  apply_update_event(m_updater, event::Progress{received, total});
}

void DownloadProgressReporter::on_download_verifying() {
  apply_update_event(m_updater, event::VerifyStarted{});
}

}  // namespace kiv::account
