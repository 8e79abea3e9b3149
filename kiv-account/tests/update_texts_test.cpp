/*
 * Tests the words shown for updates: filling catalogue texts with parameters, shortening failure
 * messages, sorting check failures, and building status lines and release notes. Rendered English
 * is compared directly, so a change of wording in the catalogue shows up here. The table of check
 * failures compares catalogue keys instead and does not depend on the wording.
 */
#include "kiv-account/update_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kiv::account {
namespace {

// Gives the catalogue key of a failure's body, or "none" without a body. std::get throws if the
// body holds literal text instead of a key, which fails the test.
std::string body_key(const CheckFailure& failure) {
  if (!failure.body) return "none";
  return std::string(std::get<AccountText::Key>(failure.body->value).key);
}

TEST(AccountText, RendersTheCatalogueWithParametersInOrder) {
  EXPECT_EQ(render_account_text(
                account_text_key("update.available", {{"product", "Kiv"}, {"version", "2.4.0"}})),
            "Kiv 2.4.0 is available");
  EXPECT_EQ(render_account_text(account_text_key("update.diskImage", {{"product", "Kiv"}}))
                .find("{product}"),
            std::string::npos);
  // A key without a catalogue entry is rendered as the key itself.
  EXPECT_EQ(render_account_text(account_text_key("update.Later")), "update.Later");
  // Placeholders without a parameter stay as they are written.
  EXPECT_EQ(render_account_text(account_text_key("update.ready")), "{product} {version} is ready");
  // A value holding a later placeholder gets it filled too.
  EXPECT_EQ(render_account_text(
                account_text_key("update.ready", {{"product", "{version}"}, {"version", "2"}})),
            "2 2 is ready");
  // Literal text is not a template, so braces in it are left alone.
  EXPECT_EQ(render_account_text(account_text("{product}")), "{product}");
  EXPECT_EQ(debug_form(account_text_key("update.title", {{"product", "K\"v"}})),
            "Key { key: \"update.title\", params: [(\"product\", \"K\\\"v\")] }");
}

TEST(UpdateTexts, ShortFailureTextKeepsOneLineOfAtMost160Units) {
  EXPECT_EQ(short_failure_text("  disk full \nmore"), "disk full");
  // Only the first line is considered. It is blank here, so the standard sentence is used although
  // the second line has text.
  EXPECT_EQ(short_failure_text(" \nsecond"), "Couldn't check for updates");
  std::string long_line(200, 'a');
  // The ellipsis counts towards the limit as one unit, though it takes three bytes in UTF-8: 159
  // letters and the ellipsis make 160.
  EXPECT_EQ(short_failure_text(long_line), std::string(159, 'a') + "\u2026");
  EXPECT_EQ(short_failure_text(std::string(160, 'a')), std::string(160, 'a'));
}

TEST(UpdateTexts, ClassifiesCheckFailures) {
  const std::string url = "https://h/latest.json";
  struct Case {
    NetError error;
    std::string body;
  };
  // The status has to match as a whole number: 404 has its own text, while 4040 merely begins with
  // it and gets the plain one. An empty message is treated like a network failure, an unknown one
  // is not.
  const Case cases[] = {
      {{"", "status 503"}, "update.checkLater"},
      {{"", "status 404"}, "update.noInfo"},
      {{"", "status 4040"}, "update.checkFailedPlain"},
      {{"ENOTFOUND", "getaddrinfo ENOTFOUND h"}, "update.offline"},
      {{"", "timeout"}, "update.checkLater"},
      {{"ECONNREFUSED", "connect ECONNREFUSED h"}, "update.checkLater"},
      {{"", ""}, "update.checkLater"},
      {{"", "zip"}, "update.checkFailedPlain"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(body_key(classify_check_failure(c.error, true, url)), c.body) << c.error.message;
  // With false there is no body to show, only the detail with the address and the reason.
  CheckFailure background = classify_check_failure({"", "status 503"}, false, url);
  EXPECT_EQ(background.detail, "Kiv couldn't read https://h/latest.json (HTTP 503).");
  EXPECT_FALSE(background.body);
  EXPECT_EQ(classify_check_failure({"", ""}, false, url).detail,
            "Kiv couldn't read https://h/latest.json (network error).");
}

TEST(UpdateTexts, UserFailureTextHidesTransportTalk) {
  const std::string fallback = "F";
  // Each of these is empty, has a line break or contains a trace of the network or a tool, and
  // then the whole message is replaced, not just the part.
  for (std::string raw :
       {"connect ECONNREFUSED 1.2.3.4", "Command failed: tar", "Aborted", "line one\nline two",
        "redirect", "HTTP 502 from upstream", "see https://x", "server returned 500", ""})
    EXPECT_EQ(user_failure_text(raw, fallback), fallback) << raw;
  // A readable message is kept, with its ends trimmed and inner runs of blanks reduced to one.
  EXPECT_EQ(user_failure_text(" Permission  denied (os error 13) ", fallback),
            "Permission denied (os error 13)");
  EXPECT_EQ(user_failure_text("The download was larger than the release manifest. Kiv did not "
                              "change.",
                              fallback),
            "The download was larger than the release manifest. Kiv did not change.");
}

TEST(UpdateTexts, StatusLinesAndAmounts) {
  // 12,582,912 is 12 times 1,048,576, so an MB here is 1024 times 1024 bytes.
  EXPECT_EQ(download_amounts(12'582'912, 52'428'800), "12.0 / 50.0 MB");
  auto progress = [](std::uint64_t done, std::uint64_t total) {
    return render_account_text(status_message(state::Downloading{"2.4.0", done, total}, "Kiv"));
  };
  // A total of 0 must give 0% and not a division by zero.
  EXPECT_EQ(progress(5, 0), "0% \u00b7 0.0 / 0.0 MB");
  // 3 of 2 MB would be 150%; the percentage stops at 100 while the amounts stay as reported.
  EXPECT_EQ(progress(3 * 1'048'576, 2 * 1'048'576), "100% \u00b7 3.0 / 2.0 MB");
  EXPECT_EQ(render_account_text(status_message(state::Ready{"2.4.0"}, "Kiv")),
            "Kiv 2.4.0 is ready");
  EXPECT_EQ(render_account_text(status_message(state::Failed{"{x}"}, "Kiv")), "{x}");

  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // Time is in milliseconds since the epoch, so 0 is midnight in the UTC zone set just above.
  EXPECT_EQ(render_account_text(status_message(state::UpToDate{"2.3.3", 0}, "Kiv")),
            "Kiv 2.3.3 is the latest \u00b7 12:00 AM");
  EXPECT_EQ(render_account_text(
                status_message(state::UpToDate{"2.3.3", 13 * 3'600'000 + 5 * 60'000}, "Kiv")),
            "Kiv 2.3.3 is the latest \u00b7 1:05 PM");
}

TEST(UpdateTexts, ReleaseNotesAreCutAt1500Units) {
  EXPECT_EQ(render_account_text(release_notes_message("  ")), "No release notes.");
  std::string exact(1500, 'n');
  EXPECT_EQ(render_account_text(release_notes_message(exact)), exact);
  // One unit over the limit: 1499 and 2 make 1501. The last two units give way to one ellipsis,
  // which brings the result to 1500.
  std::string longer = std::string(1499, 'n') + " x";
  EXPECT_EQ(render_account_text(release_notes_message(longer)), std::string(1499, 'n') + "\u2026");
}

}  // namespace
}  // namespace kiv::account
