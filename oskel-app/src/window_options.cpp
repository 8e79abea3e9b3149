#include "oskel-app/window_options.h"

#include <charconv>
#include <cmath>

namespace oskel {

namespace {

// std::fmin/fmax ignore a NaN argument, which is the rule for both bounds.
float lower_to(float value, float bound) {
  return std::isnan(bound) ? value : std::fmin(value, bound);
}
float raise_to(float value, float bound) {
  return std::isnan(bound) ? value : std::fmax(value, bound);
}

}  // namespace

LogicalSize minimum_inner_size(const WindowOptions& options, std::optional<LogicalSize> fallback) {
  LogicalSize minimum = options.min_size.value_or(fallback.value_or(kDefaultMinimumSize));
  if (options.max_size) {
    minimum.width = lower_to(minimum.width, options.max_size->width);
    minimum.height = lower_to(minimum.height, options.max_size->height);
  }
  return minimum;
}

LogicalSize clamp_to_size_limits(LogicalSize size, LogicalSize minimum,
                                 const std::optional<LogicalSize>& maximum) {
  size.width = raise_to(size.width, minimum.width);
  size.height = raise_to(size.height, minimum.height);
  if (maximum) {
    size.width = lower_to(size.width, maximum->width);
    size.height = lower_to(size.height, maximum->height);
  }
  return size;
}

LogicalSize size_answering_request(LogicalSize reported,
                                   const std::optional<LogicalSize>& requested) {
  if (!requested) return reported;
  const bool near = std::fabs(reported.width - requested->width) <= 1.0f &&
                    std::fabs(reported.height - requested->height) <= 1.0f;
  return near ? *requested : reported;
}

std::optional<std::string> small_default_size_warning(const std::string& window_name,
                                                      LogicalSize default_size,
                                                      LogicalSize minimum) {
  if (!(default_size.width < minimum.width) && !(default_size.height < minimum.height))
    return std::nullopt;
  auto text = [](float value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
  };
  return "oskel: window " + window_name + ": its size " + text(default_size.width) + "x" +
         text(default_size.height) + " is below its minimum size " + text(minimum.width) + "x" +
         text(minimum.height) + "; it opens at the minimum (give it a min_size to keep it smaller)";
}

}  // namespace oskel
