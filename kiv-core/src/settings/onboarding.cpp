/*
 * Supplies the onboarding flow with its step order and names, a stamp for the running build, and
 * the permission rows to show. Steps are found by name, with onboard_step_index comparing against
 * what onboard_step_name returns. Permission rows are built from a status and then filtered,
 * either by grant alone or by the finer rules of missing_permissions.
 */
#include "kiv-core/onboarding.h"

#include <array>
#include <cmath>

#include "kiv-i18n/translate.h"

namespace kiv::core {
namespace {

// The order here is the order onboard_steps hands out. `resume` has a name but is not in the list,
// so looking it up there gives index 0.
constexpr std::array<OnboardStep, 6> kSteps = {OnboardStep::welcome, OnboardStep::capture,
                                               OnboardStep::dictate, OnboardStep::preferences,
                                               OnboardStep::start,   OnboardStep::done};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string_view onboard_step_name(OnboardStep step) {
  switch (step) {
    case OnboardStep::welcome:
      return "welcome";
    case OnboardStep::capture:
      return "capture";
    case OnboardStep::dictate:
      return "dictate";
    case OnboardStep::preferences:
      return "preferences";
    case OnboardStep::start:
      return "start";
    case OnboardStep::done:
      return "done";
    case OnboardStep::resume:
      return "resume";
  }
  return "";
}

std::span<const OnboardStep> onboard_steps() {
  return kSteps;
}

std::string build_stamp(std::string_view kiv_build, std::string_view version,
                        double modified_millis) {
  while (!kiv_build.empty() && is_space(kiv_build.front())) kiv_build.remove_prefix(1);
  while (!kiv_build.empty() && is_space(kiv_build.back())) kiv_build.remove_suffix(1);
  // A build text that is more than white space wins over the version and the file time.
  if (!kiv_build.empty()) return std::string(kiv_build);
  // NaN, infinity, zero and negative times fall through to the bare version. Otherwise
  // milliseconds are cut to whole seconds: version "1.2" with 5999 gives "1.2+5".
  if (std::isfinite(modified_millis) && modified_millis > 0) {
    auto seconds = static_cast<long long>(std::trunc(modified_millis / 1000));
    return std::string(version) + "+" + std::to_string(seconds);
  }
  return std::string(version);
}

std::size_t onboard_step_index(std::span<const OnboardStep> steps, std::string_view name) {
  // These two names are accepted as aliases of the preferences step.
  if (name == "home" || name == "look") name = "preferences";
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (onboard_step_name(steps[i]) == name) return i;
  // An unknown name gives the same index as the first step, so callers can't tell the two apart.
  return 0;
}

std::vector<PermissionRow> permission_rows(const PermissionStatus& status,
                                           i18n::UiLanguage language) {
  return {PermissionRow{.title = i18n::i18n_translate(language, "grant.microphone.title"),
                        .detail = i18n::i18n_translate(language, "grant.microphone.detail"),
                        .granted = status.microphone == "granted",
                        .kind = PermissionKind::microphone}};
}

std::vector<PermissionRow> missing_permission_rows(const PermissionStatus& status,
                                                   i18n::UiLanguage language) {
  std::vector<PermissionRow> rows = permission_rows(status, language);
  std::erase_if(rows, [](const PermissionRow& row) { return row.granted; });
  return rows;
}

MissingPermissions missing_permissions(std::span<const PermissionRow> rows, bool screen_apart,
                                       bool access_and_screen_only) {
  MissingPermissions out;
  for (const PermissionRow& row : rows) {
    // With `screen_apart`, a missing screen permission is reported through this flag only and is
    // kept out of the rows below.
    if (screen_apart && row.kind == PermissionKind::screen && !row.granted)
      out.screen_missing = true;
    if (row.granted) continue;
    if (screen_apart && row.kind == PermissionKind::screen) continue;
    if (access_and_screen_only &&
        (row.kind == PermissionKind::input || row.kind == PermissionKind::microphone))
      continue;
    out.rows.push_back(row);
  }
  // Looks at the rows that were kept, not the input. The flag is only ever cleared here, so with
  // no rows left it keeps its initial value.
  for (const PermissionRow& row : out.rows)
    if (row.kind != PermissionKind::screen) out.only_screen = false;
  return out;
}

}  // namespace kiv::core
