/*
 * Small helpers for catalog state: creating the shared object, turning clock times into UTC text,
 * taking medians, and reading and writing JSON files. File trouble never reaches the caller as an
 * error: a failed read gives null and a failed save is logged.
 */
#include "kiv-speech/catalog_state/catalog_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "base/log.h"
#include "files/atomic_write.h"

namespace kiv::speech {

std::shared_ptr<CatalogState> new_catalog_state(std::filesystem::path folder,
                                                std::string gateway_models_address) {
  return std::make_shared<CatalogState>(std::move(folder), std::move(gateway_models_address));
}

std::string iso_timestamp(std::int64_t ms) {
  // Rounds down for times before 1970 too, so the remainder stays non-negative: -1 ms gives day -1
  // and rest 86,399,999, printed as 1969-12-31T23:59:59.999Z.
  std::int64_t days = ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
  std::int64_t rest = ms - days * 86'400'000;
  // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
  std::int64_t z = days + 719'468;
  std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  std::int64_t doe = z - era * 146'097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  std::int64_t year = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // Years are counted from March here, which puts the leap day last, so January and February
  // belong to the next civil year. Day 0 gives year 1969, day-of-year 306 and month 1, corrected
  // to 1970-01-01.
  if (month <= 2) ++year;
  char text[128];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3'600'000),
                static_cast<long long>(rest / 60'000 % 60),
                static_cast<long long>(rest / 1000 % 60), static_cast<long long>(rest % 1000));
  return text;
}

std::int64_t wall_clock_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return std::max<std::int64_t>(ms, 0);
}

std::optional<double> median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  if (values.size() == 1) return values[0];
  std::sort(values.begin(), values.end());
  std::size_t mid = values.size() / 2;
  if (values.size() % 2 == 1) return values[mid];
  // An even count averages the middle pair: 1, 2, 4, 10 gives 3.
  return (values[mid - 1] + values[mid]) * 0.5;
}

json::Json cache_number(double value) {
  // JSON has no form for NaN or infinity, so they become null.
  if (!std::isfinite(value)) return nullptr;
  // Whole values below 2^53 are stored as integers, so 3.0 becomes 3. The bound also keeps the
  // cast within the range of int64.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
    return static_cast<std::int64_t>(value);
  return value;
}

json::Json read_json_file(const std::filesystem::path& path) {
  auto value = json::read_json_file(path);
  // A file that holds a literal null looks the same to callers as one that could not be read.
  if (!value) return nullptr;
  return std::move(*value);
}

void save_json_file(const std::filesystem::path& folder, std::string_view name,
                    const json::Json& value) {
  std::filesystem::path target = folder / std::string(name);
  std::error_code ignored;
  // The name may contain subfolders, so the target's own parent is created. An error here is
  // ignored because the write below reports its own failure.
  std::filesystem::create_directories(target.parent_path(), ignored);
  auto written = files::write_file_atomic(target, json::dump_json(value));
  if (!written) log_line("", "could not save " + std::string(name) + " " + written.error().message);
}

}  // namespace kiv::speech
