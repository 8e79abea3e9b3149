#pragma once

#include <array>
#include <string_view>

namespace kiv::core {

// Every key this version knows, in the order extra keys are separated from
// them; the order matters because each removal moves the last member.
inline constexpr std::array<std::string_view, 52> kKnownSettingsKeys = {
    "accent",
    "alwaysOnTop",
    "analytics",
    "analyticsId",
    "analyticsOptInV1",
    "annotateOut",
    "appearanceModesV1",
    "capture",
    "captureDefaultsV1",
    "checkUpdates",
    "cleanTranscripts",
    "cleanupProvider",
    "contrast",
    "darkTheme",
    "density",
    "dictateCapture",
    "dictionary",
    "dock",
    "drawCapture",
    "editCapture",
    "fnConflictDismissed",
    "fnDictate",
    "font",
    "fontMigrated",
    "keepDictations",
    "lightTheme",
    "locale",
    "motion",
    "noteCapture",
    "notify",
    "onboardStep",
    "onboardedBuild",
    "reduceMotion",
    "scheme",
    "screenAsked",
    "sendTarget",
    "shortcuts",
    "showDone",
    "snippets",
    "speechModels",
    "speechProvidersV1",
    "suggestTags",
    "theme",
    "transcribeProvider",
    "trayIcon",
    "vaultPath",
    "voiceCapture",
    "weight",
    "zoom",
    "chord",
    "onboardSeenBuild",
    "onboardedV1",
};

}  // namespace kiv::core
