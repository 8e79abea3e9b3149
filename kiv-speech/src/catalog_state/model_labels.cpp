/*
 * Turns model facts into the short texts shown beside a model: price, speed, size, languages, and
 * where and when a figure was obtained. model_meta_text builds the one-line summary and
 * model_detail_lines the source notes, which go through source_line and, for full timestamps,
 * relative_when. Wording comes from the translate callback, while numbers are formatted here or by
 * the shared number helpers for the given language. Nothing is stored between calls, and the
 * current time is passed in, so equal input gives equal text as long as the callback does too.
 */
#include "kiv-speech/catalog_state/model_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kiv-speech/js_text.h"

namespace kiv::speech {

namespace {

using i18n::Arg;

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kHindiMonths[] = {
    "\u091C\u0928\u0970",
    "\u092B\u093C\u0930\u0970",
    "\u092E\u093E\u0930\u094D\u091A",
    "\u0905\u092A\u094D\u0930\u0948\u0932",
    "\u092E\u0908",
    "\u091C\u0942\u0928",
    "\u091C\u0941\u0932\u0970",
    "\u0905\u0917\u0970",
    "\u0938\u093F\u0924\u0970",
    "\u0905\u0915\u094D\u0924\u0942\u0970",
    "\u0928\u0935\u0970",
    "\u0926\u093F\u0938\u0970",
};

std::string say(const i18n::TranslateFn& translate, std::string_view key,
                std::initializer_list<Arg> args = {}) {
  // The span points into the caller's argument list, which lives only for this call, so translate
  // must not keep it.
  return translate(key, std::span<const Arg>(args.begin(), args.size()));
}

// One fraction digit below 100, none from 100 up.
std::string one_decimal_below_100(double value, std::string_view language) {
  int most = value < 100 ? 1 : 0;
  return format_localized_number(value, language, 0, most);
}

std::string plain_count(std::uint64_t count, std::string_view language) {
  (void)language;
  return std::to_string(count);
}

// The value kept to two significant digits, the third digit rounding.
double two_significant_digits(double value) {
  char text[96];
  // Forty digits are printed so that the third one is the value's own and not already rounded. For
  // 0.125 the text starts "1.25" with exponent -1: 12 goes up to 13 because the next digit is 5,
  // and "13e-2" reads back as 0.13. A carry needs no special case, as 0.0996 gives "100e-3", which
  // is 0.1.
  std::snprintf(text, sizeof text, "%.40e", std::fabs(value));
  int first_two = (text[0] - '0') * 10 + (text[2] - '0');
  if (text[3] >= '5') ++first_two;
  int exponent = std::atoi(std::strchr(text, 'e') + 1);
  std::snprintf(text, sizeof text, "%de%d", first_two, exponent - 1);
  double rounded = std::strtod(text, nullptr);
  return value < 0 ? -rounded : rounded;
}

bool is_plain_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int digits = 0;
  for (char c : text) digits += c >= '0' && c <= '9';
  // Eight digits plus the two dashes checked above fill all ten places, so no other character can
  // be present. Whether month and day exist in the calendar is not tested.
  return digits == 8;
}

int digits_value(std::string_view text) {
  int value = 0;
  for (char c : text)
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  return value;
}

}  // namespace

// Amounts from 1 up are rounded to cents and smaller ones to two significant digits, so a tiny
// price does not shrink to zero.
std::string format_price(std::string_view language, double amount) {
  double v = amount;
  if (v >= 1)
    v = std::round(v * 100) / 100;
  else if (std::isfinite(v) && v != 0)
    v = two_significant_digits(v);
  // Runs after the rounding, so 0.996 has already become 1 and is shown without decimals. Other
  // amounts start at two places, which keeps 2.5 as 2.50.
  int decimals = v >= 1 && v == std::trunc(v) ? 0 : 2;
  while (decimals < 20) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    // Adds places until the text reads back as exactly the same number. For 0.0013 two and three
    // places fall short and four fit. The limit of 20 ends the search for values that never match,
    // such as NaN.
    if (std::strtod(text, nullptr) == v) break;
    ++decimals;
  }
  return dollar_text(v, NumberOptions{std::string(language), decimals, decimals});
}

std::string model_meta_text(const ModelOption& option, std::string_view language,
                            const i18n::TranslateFn& translate) {
  std::vector<std::string> parts;
  // Options with an engine get no price part at all, even if a price is set.
  if (!option.engine && option.price) {
    const ModelPrice& price = *option.price;
    if (price.per_minute) {
      // Prices are held per minute but shown per hour: 0.006 becomes 0.36.
      parts.push_back(say(translate, "model.perHour",
                          {{"price", format_price(language, *price.per_minute * 60)}}));
    } else if (price.input_per_million || price.output_per_million) {
      // A missing input price counts as zero. One figure is shown when the output price is missing
      // or equal to the input price, otherwise both.
      double input = price.input_per_million.value_or(0);
      if (!price.output_per_million || *price.output_per_million == input)
        parts.push_back(
            say(translate, "model.perMillion", {{"price", format_price(language, input)}}));
      else
        parts.push_back(say(translate, "model.perMillionInOut",
                            {{"input", format_price(language, input)},
                             {"output", format_price(language, *price.output_per_million)}}));
    }
    if (price.minimum && *price.minimum > 0)
      parts.push_back(say(translate, "model.minimum",
                          {{"n", one_decimal_below_100(*price.minimum, language)}}));
  }
  if (option.speed) {
    const ModelSpeed& speed = *option.speed;
    // A realtime factor takes the place of the other two speed figures; without it, tokens per
    // second and latency may both appear.
    if (speed.realtime) {
      parts.push_back(say(translate, "model.realtime",
                          {{"n", one_decimal_below_100(*speed.realtime, language)}}));
    } else {
      if (speed.tokens_per_second)
        parts.push_back(say(translate, "model.tokensPerSecond",
                            {{"n", one_decimal_below_100(*speed.tokens_per_second, language)}}));
      if (speed.latency_ms)
        parts.push_back(
            say(translate, "model.seconds",
                {{"n", format_localized_number(*speed.latency_ms / 1000, language, 1, 1)}}));
    }
  }
  if (option.size_bytes && *option.size_bytes != 0) {
    // Decimal units, not powers of 1024: 1,500,000,000 bytes are 1500 megabytes and are shown as
    // 1.5 gigabytes.
    double megabytes = static_cast<double>(*option.size_bytes) / 1'000'000;
    if (megabytes >= 1000)
      parts.push_back(say(translate, "model.gigabytes",
                          {{"n", one_decimal_below_100(megabytes / 1000, language)}}));
    else
      parts.push_back(
          say(translate, "model.megabytes", {{"n", one_decimal_below_100(megabytes, language)}}));
  }
  if (option.engine && option.languages && !option.languages->empty()) {
    const auto& codes = *option.languages;
    // Up to three language codes are listed by name; from four on only their number is given.
    if (codes.size() <= 3) {
      std::string joined;
      for (std::size_t i = 0; i < codes.size(); ++i) joined += (i ? ", " : "") + codes[i];
      parts.push_back(std::move(joined));
    } else {
      parts.push_back(
          say(translate, "model.languages", {{"n", plain_count(codes.size(), language)}}));
    }
  }
  std::string text;
  // Joining at the end puts separators only between parts that exist. With no facts at all the
  // result is an empty string.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) text += kDetailSeparator;
    text += parts[i];
  }
  return text;
}

// Gives at most two lines, price source first and speed source second. The price line needs an
// actual figure, so a price record that holds only a minimum or a source yields none.
std::vector<std::string> model_detail_lines(const ModelOption& option, std::int64_t now_ms,
                                            std::string_view language,
                                            const i18n::TranslateFn& translate) {
  std::vector<std::string> lines;
  if (!option.engine && option.price &&
      (option.price->per_minute || option.price->input_per_million ||
       option.price->output_per_million))
    lines.push_back(say(translate, "model.priceFrom",
                        {{"line", source_line(option.price->fetched_at, option.price->source,
                                              now_ms, language, translate)}}));
  if (option.speed) {
    std::string line =
        source_line(option.speed->fetched_at, option.speed->source, now_ms, language, translate);
    // With a sample count, even a count of zero, the line uses the median wording; without one it
    // only names the source.
    if (option.speed->samples)
      lines.push_back(say(translate, "model.speedMedian",
                          {{"line", line}, {"n", plain_count(*option.speed->samples, language)}}));
    else
      lines.push_back(say(translate, "model.speedFrom", {{"line", line}}));
  }
  return lines;
}

// Known source ids get a display name and any other id is shown as it stands. The time then picks
// the wording: a bare date gives "checked", a full timestamp "updated", and one that cannot be
// read "bundled".
std::string source_line(std::string_view fetched_at, std::string_view source, std::int64_t now_ms,
                        std::string_view language, const i18n::TranslateFn& translate) {
  std::string name;
  if (source == "list")
    name = say(translate, "model.source.list");
  else if (source == "measured")
    name = say(translate, "model.source.measured");
  else if (source == "vercel-speed")
    name = say(translate, "model.source.vercel");
  else if (source == "vercel-ai-gateway")
    name = "Vercel AI Gateway";
  else if (source == "openrouter")
    name = "OpenRouter";
  else
    name = std::string(source);

  if (is_plain_date(fetched_at)) {
    int year = digits_value(fetched_at.substr(0, 4));
    int month = digits_value(fetched_at.substr(5, 2));
    int day = digits_value(fetched_at.substr(8, 2));
    // Clamping keeps the index inside the twelve names, since is_plain_date lets a month such as
    // 00 or 13 through; those show as the first and the last month.
    std::size_t index = static_cast<std::size_t>(std::clamp(month, 1, 12) - 1);
    std::string date =
        language == "hi"
            ? std::to_string(day) + " " + std::string(kHindiMonths[index]) + " " +
                  std::to_string(year)
            : std::string(kMonths[index]) + " " + std::to_string(day) + ", " + std::to_string(year);
    return say(translate, "model.checked", {{"source", name}, {"date", date}});
  }
  std::string when = relative_when(fetched_at, now_ms, language, translate);
  if (when.empty()) return say(translate, "model.bundled", {{"source", name}});
  return say(translate, "model.updated", {{"source", name}, {"when", when}});
}

// Returns an empty text when the timestamp cannot be parsed, which source_line relies on to choose
// its wording.
std::string relative_when(std::string_view timestamp, std::int64_t now_ms,
                          std::string_view language, const i18n::TranslateFn& translate) {
  auto at = parse_iso_time_ms(timestamp);
  if (!at) return {};
  // Rounds to the nearest minute, so 90 seconds count as 2. A timestamp in the future gives a
  // negative number, which becomes 0 and reads as now.
  double minutes = std::max(0.0, std::round(static_cast<double>(now_ms - *at) / 60'000));
  if (minutes == 0) return say(translate, "when.now");
  if (minutes < 60) return ago_text(static_cast<std::int64_t>(minutes), "minute", language);
  // Hours are rounded from the rounded minutes: 2850 minutes are 47.5 hours and become 48, which
  // already counts as days. The day branch therefore starts at 2, and a single day is shown as
  // hours.
  double hours = std::round(minutes / 60);
  if (hours < 48) return ago_text(static_cast<std::int64_t>(hours), "hour", language);
  return ago_text(static_cast<std::int64_t>(std::round(hours / 24)), "day", language);
}

std::string model_needed_text(const SpeechModelChoices& speech_models, std::string_view language,
                              const i18n::TranslateFn& translate) {
  std::string name;
  std::string size;
  if (const LocalModel* model = selected_local_model(speech_models)) {
    name = model->name;
    // An option with nothing but a size makes model_meta_text return just the size text, so it
    // matches the one in the model list. With no local model selected, both name and size stay
    // empty.
    ModelOption sized;
    sized.size_bytes = model->size;
    size = model_meta_text(sized, language, translate);
  }
  return say(translate, "voice.modelNeeded", {{"model", name}, {"size", size}});
}

}  // namespace kiv::speech
