#pragma once
// Reading the text in note images: the "kiv-ocr" thread takes at most 16
// images without text per pass, in listing order, runs the OCR program over
// them and stores what it read in each note's image_text. It keeps going
// while passes save something and otherwise waits for the next wake-up.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app-jobs/vault_jobs.h"
#include "kiv-core/vault.h"

namespace kiv::app {

inline constexpr std::size_t kImageTextBatch = 16;

// Runs the OCR program over the images: {"texts": [...]}, or none.
using RecognizeImageTexts = std::function<std::optional<std::string>(
    const std::filesystem::path& program, const std::vector<std::filesystem::path>& images)>;

// One pass; true when some note was saved (run another at once).
bool image_text_pass(const core::Vault& vault, const std::filesystem::path& program,
                     const RecognizeImageTexts& recognize);

// The thread body: ends when every sender of `wakes` is gone.
void image_text_thread(Receiver<Wake> wakes, core::Vault vault, std::filesystem::path program,
                       RecognizeImageTexts recognize);

}  // namespace kiv::app
