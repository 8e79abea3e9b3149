#pragma once
// The `<when>` of the command line and the tool server: a reminder time as a
// person or an agent types it.

#include <optional>
#include <string_view>

#include "kiv-core/rfc3339.h"

namespace kiv::core {

// "+30m", "+2h", "+3d", "+1w" from now; "tomorrow" (9:00 local, as the
// reminder menu has it); "2026-11-20" (9:00 local that day);
// "2026-11-20 14:30" or "2026-11-20T14:30[:05]" in local time; or an
// ISO 8601 time with an offset ("2026-11-20T14:30:00Z", "+02:00"). Nothing
// for anything else, a date that does not exist, or a local time the clocks
// skip.
std::optional<Instant> parse_when(std::string_view text, Instant now);

}  // namespace kiv::core
