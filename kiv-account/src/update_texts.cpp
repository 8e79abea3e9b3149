/*
 * Chooses the wording shown for update states, failures and release notes. classify_check_failure
 * sorts a NetError by searching its text, user_failure_text replaces technical messages with a
 * fallback, and status_message maps each UpdateState to a text key and its values. The searches
 * depend on strings built in update_fetch.cpp and the download code, so a change of wording there
 * has to be matched here.
 */
#include "kiv-account/update_texts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/debug_quote.h"
#include "base/utf8.h"
#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"
#include "regex/regex.h"

namespace kiv::account {
namespace {

constexpr std::string_view kEllipsis = "\u2026";

std::string_view trim_space(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Matches the form fetch_url produces: "status 404" is 10 characters long, with its digits
// starting at position 7.
bool is_status_message(std::string_view message) {
  if (message.size() != 10 || !message.starts_with("status ")) return false;
  for (char c : message.substr(7))
    if (c < '0' || c > '9') return false;
  return true;
}

// Whitespace runs become one blank; the ends are trimmed.
std::string collapse_space(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (char32_t c : unicode::to_code_points(trim_space(text))) {
    if (unicode::is_white_space(c)) {
      pending_space = true;
      continue;
    }
    // The blank is written only once another character follows, so a run such as blank, newline,
    // tab between a and b gives "a b".
    if (pending_space) out += ' ';
    pending_space = false;
    append_utf8(out, c);
  }
  return out;
}

// An error from the matcher counts as no match.
bool matches(const Regex& pattern, std::string_view text) {
  auto found = pattern.is_match(text);
  return found && *found;
}

// "1:05 PM" in the local zone; empty when the time cannot be shown.
std::string clock_time(std::uint64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return {};
  // Hours 0 and 12 both show as 12: 0:05 becomes "12:05 AM" and 13:05 becomes "1:05 PM".
  int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d %s", hour, local.tm_min,
                local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

std::string mebibytes(std::uint64_t bytes) {
  // Rounds to tenths before printing so that halves go up: 1,310,720 bytes are exactly 1.25, shown
  // as 1.3, where "%.1f" alone would usually print 1.2.
  double tenths = std::round(static_cast<double>(bytes) / 1'048'576.0 * 10.0);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
  return text;
}

}  // namespace

std::string short_failure_text(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  line = trim_space(line);
  if (line.empty()) return "Couldn't check for updates";
  // Cutting at 159 leaves room for the ellipsis, which is one UTF-16 unit, within the limit of
  // 160.
  if (utf16_length(line) > 160) return utf16_prefix(line, 159) + std::string(kEllipsis);
  return std::string(line);
}

// detail is always filled in; body is set only when requested is true, so a caller that passes
// false gets the detail alone.
CheckFailure classify_check_failure(const NetError& error, bool requested, std::string_view url) {
  CheckFailure result;
  bool http_status = is_status_message(error.message);
  // Code and message are searched as one text, so a name such as ENOTFOUND is found in either.
  std::string text = net_error_text(error);
  if (http_status) {
    std::string_view digits = std::string_view(error.message).substr(7);
    result.detail =
        "Kiv couldn't read " + std::string(url) + " (HTTP " + std::string(digits) + ").";
    // A missing document has its own message and returns before the general sorting, which would
    // otherwise say to check later.
    if (requested && digits == "404") {
      result.body = account_text_key("update.noInfo");
      return result;
    }
  } else {
    result.detail = "Kiv couldn't read " + std::string(url) + " (" +
                    (text.empty() ? std::string("network error") : text) + ").";
  }
  if (!requested) return result;
  static constexpr std::array kOffline{"EHOSTUNREACH", "ENETUNREACH", "ENOTFOUND"};
  static constexpr std::array kTransient{"EAI_AGAIN",  "ECONNABORTED", "ECONNREFUSED",
                                         "ECONNRESET", "EHOSTUNREACH", "ENETUNREACH",
                                         "ENOTFOUND",  "EPIPE",        "ETIMEDOUT"};
  auto has_any = [&](const auto& words) {
    for (std::string_view word : words)
      if (contains(text, word)) return true;
    return false;
  };
  // Must come before the transient test, because the offline names are in that list too and would
  // get the weaker message.
  if (has_any(kOffline)) {
    result.body = account_text_key("update.offline");
  } else if (http_status || text.empty() || text == "socket hang up" || text == "timeout" ||
             has_any(kTransient)) {
    result.body = account_text_key("update.checkLater");
  } else {
    result.body = account_text_key("update.checkFailedPlain");
  }
  return result;
}

std::string user_failure_text(std::string_view raw, std::string_view fallback) {
  std::string_view trimmed = trim_space(raw);
  std::string text = collapse_space(raw);
  const std::string shown_fallback(fallback);
  // The line break is looked for in trimmed, since collapse_space has already turned breaks into
  // blanks in text. A newline only at the end is trimmed away and does no harm.
  if (text.empty() || contains(trimmed, "\n")) return shown_fallback;
  if (contains(text, "http://") || contains(text, "https://")) return shown_fallback;
  if (matches(KIV_STATIC_REGEX(R"((?i)\bHTTP\s+\d{3}\b)"), text) ||
      matches(KIV_STATIC_REGEX(R"(\breturned\s+\d{3}\b)"), text) ||
      matches(KIV_STATIC_REGEX(R"(\bstatus\s+\d{3}\b)"), text))
    return shown_fallback;
  if (text.starts_with("Command failed") || text.starts_with("spawn ")) return shown_fallback;
  // The word boundaries keep a longer word that merely contains one of these names from matching.
  if (matches(
          KIV_STATIC_REGEX(
              R"(\bE(?:AI_AGAIN|CONNABORTED|CONNREFUSED|CONNRESET|HOSTUNREACH|NETUNREACH|NOTFOUND|PIPE|TIMEDOUT)\b)"),
          text))
    return shown_fallback;
  static constexpr std::array kTechnical{"zip",      "body",      "aborted",      "timeout",
                                         "redirect", "too large", "manifest url", "socket hang up"};
  // Compared with the whole text: "zip" alone is an internal message, while a sentence mentioning
  // a zip may be shown.
  for (std::string_view word : kTechnical)
    if (text == word) return shown_fallback;
  // ASCII lowering is enough, as only "abort" is searched for. The copy leaves the returned text
  // in its own case.
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (contains(lower, "abort")) return shown_fallback;
  return text;
}

AccountText status_message(const UpdateState& current, std::string_view product) {
  using namespace state;
  if (std::holds_alternative<Idle>(current)) return account_text_key("update.from");
  if (std::holds_alternative<Checking>(current)) return account_text_key("update.checking");
  if (auto* latest = std::get_if<UpToDate>(&current))
    return account_text_key("update.current", {{"product", product},
                                               {"version", latest->version},
                                               {"when", clock_time(latest->checked_at_ms)}});
  if (auto* available = std::get_if<Available>(&current))
    return account_text_key("update.available",
                            {{"product", product}, {"version", available->version}});
  if (auto* downloading = std::get_if<Downloading>(&current)) {
    std::uint64_t percent = 0;
    // A zero total stays at 0 percent instead of dividing by zero. Rounding down means 999 of 1000
    // shows 99, and the cap is needed because total may come from content-length and be smaller
    // than the bytes received.
    if (downloading->total > 0)
      percent = std::min<std::uint64_t>(
          static_cast<std::uint64_t>(std::floor(static_cast<double>(downloading->downloaded) /
                                                static_cast<double>(downloading->total) * 100.0)),
          100);
    return account_text_key(
        "update.progress",
        {{"amounts", download_amounts(downloading->downloaded, downloading->total)},
         {"percent", std::to_string(percent)}});
  }
  if (std::holds_alternative<Verifying>(current)) return account_text_key("update.verifying");
  if (auto* ready = std::get_if<Ready>(&current))
    return account_text_key("update.ready", {{"product", product}, {"version", ready->version}});
  // Failed is the one state left here. std::get throws for anything else, so a new state needs its
  // own branch above.
  return account_text(std::get<Failed>(current).text);
}

AccountText release_notes_message(std::string_view notes, std::size_t limit) {
  std::string_view trimmed = trim_space(notes);
  if (trimmed.empty()) return account_text_key("update.noNotes");
  if (utf16_length(trimmed) <= limit) return account_text(std::string(trimmed));
  std::string cut = utf16_prefix(trimmed, limit);
  // The cut may fall just after a blank, so the end is trimmed again to keep the ellipsis against
  // the last word. The ellipsis comes on top of limit.
  std::string shown(unicode::trim(cut, unicode::is_white_space, unicode::Ends::end));
  return account_text(shown + std::string(kEllipsis));
}

std::string download_amounts(std::uint64_t downloaded, std::uint64_t total) {
  return mebibytes(downloaded) + " / " + mebibytes(total) + " MB";
}

AccountText cannot_run_update_title() {
  return account_text("This Mac can't run that update");
}

std::string debug_form(const NetError& error) {
  return "NetError { code: " + debug_quoted(error.code) +
         ", message: " + debug_quoted(error.message) + " }";
}

}  // namespace kiv::account
