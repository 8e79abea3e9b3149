#include "kiv-speech/js_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "unicode_text.h"

namespace kiv::speech {

bool is_js_whitespace(char32_t c) {
  return unicode::is_js_space(c);
}

std::string_view trim_whitespace_bom(std::string_view text) {
  return unicode::trim(text, unicode::is_js_space);
}

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<double> prefixed_integer(std::string_view body, int radix) {
  if (body.empty()) return std::nullopt;
  double value = 0;
  for (char c : body) {
    int digit = -1;
    if (is_digit(c)) digit = c - '0';
    if (radix == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (radix == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
  }
  return value;
}

// from_chars refuses results beyond the double range; JavaScript rounds them
// to infinity or zero. The decimal magnitude decides which.
double out_of_range_value(std::string_view digits_and_exponent, bool negative) {
  std::string_view mantissa = digits_and_exponent;
  long long exponent = 0;
  if (auto e = mantissa.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view exp_text = mantissa.substr(e + 1);
    mantissa = mantissa.substr(0, e);
    bool exp_negative = !exp_text.empty() && exp_text[0] == '-';
    if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
    for (char c : exp_text) {
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);
    }
    if (exp_negative) exponent = -exponent;
  }
  long long magnitude = 0;
  std::size_t dot = mantissa.find('.');
  std::string_view integer = mantissa.substr(0, dot);
  std::size_t lead = integer.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    magnitude = static_cast<long long>(integer.size() - lead) - 1 + exponent;
  } else {
    std::string_view fraction = dot == std::string_view::npos ? "" : mantissa.substr(dot + 1);
    std::size_t first = fraction.find_first_not_of('0');
    if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
    magnitude = exponent - static_cast<long long>(first) - 1;
  }
  double value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

}  // namespace

std::optional<double> js_number(std::string_view text) {
  std::string_view t = trim_whitespace_bom(text);
  if (t.empty()) return 0.0;
  if (t.size() >= 2 && t[0] == '0') {
    char p = t[1];
    if (p == 'x' || p == 'X') return prefixed_integer(t.substr(2), 16);
    if (p == 'o' || p == 'O') return prefixed_integer(t.substr(2), 8);
    if (p == 'b' || p == 'B') return prefixed_integer(t.substr(2), 2);
  }
  bool negative = false;
  std::string_view body = t;
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body.empty()) return std::nullopt;
  if (body == "Infinity") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  std::size_t at = 0;
  std::size_t digits = 0;
  while (at < body.size() && is_digit(body[at])) ++at, ++digits;
  if (at < body.size() && body[at] == '.') {
    ++at;
    while (at < body.size() && is_digit(body[at])) ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (at < body.size() && (body[at] == 'e' || body[at] == 'E')) {
    ++at;
    if (at < body.size() && (body[at] == '+' || body[at] == '-')) ++at;
    std::size_t exponent_digits = 0;
    while (at < body.size() && is_digit(body[at])) ++at, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (at != body.size()) return std::nullopt;

  double value = 0;
  auto [end, error] =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) return out_of_range_value(body, negative);
  if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
  return negative ? -value : value;
}

ShortestDigits shortest_digits(double x) {
  x = std::fabs(x);
  if (x == 0 || !std::isfinite(x)) return {"0", 0};
  char buffer[64];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  if (error != std::errc()) return {"0", 0};
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::size_t e = text.find('e');
  ShortestDigits result;
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits += c;
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  std::string_view exp_text = text.substr(e + 1);
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), result.exponent);
  return result;
}

std::string js_number_to_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) return "0";
  auto [d, e] = shortest_digits(x);
  int k = static_cast<int>(d.size());
  int n = e + 1;
  std::string out = x < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    out += d;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += d.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += d.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += d;
  } else {
    out += d[0];
    if (k > 1) {
      out += '.';
      out += d.substr(1);
    }
    out += 'e';
    out += e >= 0 ? '+' : '-';
    out += std::to_string(std::abs(e));
  }
  return out;
}

std::string format_localized_number(double x, std::string_view locale, int fewest, int most) {
  fewest = std::max(fewest, 0);
  most = std::max(most, fewest);
  auto [d, e] = shortest_digits(x);
  std::string integer;
  std::string fraction;
  if (e >= 0) {
    std::size_t whole = static_cast<std::size_t>(e) + 1;
    integer = d.substr(0, std::min(whole, d.size()));
    if (integer.size() < whole) integer.append(whole - integer.size(), '0');
    if (d.size() > whole) fraction = d.substr(whole);
  } else {
    integer = "0";
    fraction = std::string(static_cast<std::size_t>(-e - 1), '0') + d;
  }

  std::size_t keep = static_cast<std::size_t>(most);
  if (fraction.size() > keep) {
    if (fraction[keep] < '5') {
      fraction.resize(keep);
    } else {
      std::string all = integer + fraction.substr(0, keep);
      std::size_t i = all.size();
      while (i > 0) {
        --i;
        if (all[i] == '9') {
          all[i] = '0';
          if (i == 0) all.insert(all.begin(), '1');
          continue;
        }
        ++all[i];
        break;
      }
      integer = all.substr(0, all.size() - keep);
      fraction = all.substr(all.size() - keep);
    }
  }
  while (fraction.size() > static_cast<std::size_t>(fewest) && fraction.back() == '0') {
    fraction.pop_back();
  }
  if (fraction.size() < static_cast<std::size_t>(fewest)) {
    fraction.append(static_cast<std::size_t>(fewest) - fraction.size(), '0');
  }
  std::size_t lead = integer.find_first_not_of('0');
  integer = lead == std::string::npos ? "0" : integer.substr(lead);

  bool all_zero = integer == "0" && fraction.find_first_not_of('0') == std::string::npos;
  std::string out = x < 0 && !all_zero ? "-" : "";
  if (integer.size() >= 4) {
    std::size_t group = locale == "hi" ? 2 : 3;
    std::string head = integer.substr(0, integer.size() - 3);
    std::string grouped;
    std::size_t first = head.size() % group;
    if (first == 0) first = group;
    grouped = head.substr(0, first);
    for (std::size_t at = first; at < head.size(); at += group) {
      grouped += ',';
      grouped += head.substr(at, group);
    }
    integer = grouped + "," + integer.substr(integer.size() - 3);
  }
  out += integer;
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
  return out;
}

std::string dollar_text(double amount, const NumberOptions& options) {
  std::string number =
      format_localized_number(std::fabs(amount), options.locale, options.fewest, options.most);
  return (amount < 0 ? "-$" : "$") + number;
}

std::string ago_text(int64_t count, std::string_view unit, std::string_view locale) {
  std::string n = format_localized_number(static_cast<double>(count), locale, 0, 0);
  if (locale == "hi") {
    if (unit == "hour") return n + " घंटे पहले";
    if (unit == "day") {
      if (count == 1) return "कल";
      if (count == 2) return "परसों";
      return n + " दिन पहले";
    }
    return n + " मिनट पहले";
  }
  if (unit == "day" && count == 1) return "yesterday";
  return n + " " + std::string(unit) + (count == 1 ? "" : "s") + " ago";
}

int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  int64_t y = month <= 2 ? year - 1 : year;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t year_of_era = y - era * 400;
  int64_t day_of_year = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

namespace {

std::optional<int> two_digits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size() || !is_digit(text[at]) || !is_digit(text[at + 1])) return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

std::optional<int64_t> parse_iso_time_ms(std::string_view text) {
  if (text.size() <= 9) return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  int year =
      (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  int month = *two_digits(text, 5);
  int day = *two_digits(text, 8);
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  int64_t ms =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86'400'000;
  if (text.size() == 10) return ms;

  if (text.size() < 16 || text[10] != 'T' || text[13] != ':') return std::nullopt;
  auto hour = two_digits(text, 11);
  auto minute = two_digits(text, 14);
  if (!hour || !minute) return std::nullopt;
  int second = 0;
  int millis = 0;
  std::size_t at = 16;
  if (at < text.size() && text[at] == ':') {
    auto s = two_digits(text, 17);
    if (!s) return std::nullopt;
    second = *s;
    at = 19;
    if (at < text.size() && text[at] == '.') {
      ++at;
      std::size_t start = at;
      while (at < text.size() && is_digit(text[at])) {
        if (at - start < 3) millis = millis * 10 + (text[at] - '0');
        ++at;
      }
      std::size_t count = at - start;
      if (count == 0) return std::nullopt;
      for (std::size_t pad = count; pad < 3; ++pad) millis *= 10;
    }
  }
  if (*hour > 24 || *minute > 59 || second > 59) return std::nullopt;

  std::string_view zone = text.substr(at);
  int64_t offset_ms = 0;
  if (zone == "Z" || zone == "z") {
    offset_ms = 0;
  } else if (!zone.empty() && (zone[0] == '+' || zone[0] == '-')) {
    std::string digits;
    for (char c : zone.substr(1)) {
      if (c != ':') digits += c;
    }
    if (digits.size() != 4) return std::nullopt;
    auto off_hours = two_digits(digits, 0);
    auto off_minutes = two_digits(digits, 2);
    if (!off_hours || !off_minutes) return std::nullopt;
    int64_t offset = *off_hours * 3'600'000LL + *off_minutes * 60'000LL;
    offset_ms = zone[0] == '+' ? -offset : offset;
  } else {
    return std::nullopt;
  }
  return ms + *hour * 3'600'000LL + *minute * 60'000LL + second * 1'000LL + millis + offset_ms;
}

}  // namespace kiv::speech
