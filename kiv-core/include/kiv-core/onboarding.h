#pragma once
// The parts of the onboarding state that do not depend on the window: the
// build identity, stored step names, and the operating-system permission rows.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-i18n/ui_language.h"

namespace kiv::core {

enum class OnboardStep { welcome, capture, dictate, preferences, start, done, resume };

std::string_view onboard_step_name(OnboardStep step);
// The window's step list: every step but "resume", in order.
std::span<const OnboardStep> onboard_steps();

enum class PermissionKind { access, input, microphone, screen };

struct PermissionRow {
  std::string title;
  std::string detail;
  bool granted = false;
  PermissionKind kind = PermissionKind::access;
  bool operator==(const PermissionRow&) const = default;
};

struct PermissionStatus {
  std::string microphone{};  // "granted" means granted
  std::string screen{};
  bool accessibility = false;
  bool input_monitoring = false;
  bool screen_asked = false;
};

struct MissingPermissions {
  std::vector<PermissionRow> rows;
  bool only_screen = true;
  bool screen_missing = false;
};

// `modified_millis` is the executable's modification time; 0 when unknown.
std::string build_stamp(std::string_view kiv_build, std::string_view version,
                        double modified_millis);
std::size_t onboard_step_index(std::span<const OnboardStep> steps, std::string_view name);
// The rows this platform shows: the microphone only.
std::vector<PermissionRow> permission_rows(const PermissionStatus& status,
                                           i18n::UiLanguage language);
std::vector<PermissionRow> missing_permission_rows(const PermissionStatus& status,
                                                   i18n::UiLanguage language);
MissingPermissions missing_permissions(std::span<const PermissionRow> rows, bool screen_apart,
                                       bool access_and_screen_only);

}  // namespace kiv::core
