#pragma once
// Patterns of the provider code and of error wording, compiled on first use
// and never destroyed: detached request threads (the job clean-up sweep, a
// summary given up at exit) may still match while the process runs its
// exit-time destructors.

#include "regex/regex.h"

#define KIV_KEPT_REGEX(pattern)                                          \
  ([]() -> const ::kiv::Regex& {                                         \
    static const ::kiv::Result<::kiv::Regex>* kiv_kept_regex_ =          \
        new ::kiv::Result<::kiv::Regex>(::kiv::Regex::compile(pattern)); \
    return ::kiv::static_regex_or_abort(*kiv_kept_regex_);               \
  }())
