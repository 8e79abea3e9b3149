/*
 * Runs error texts through the function that picks what the user sees. Texts that look technical,
 * and blank ones, must all give the same fixed sentence; plain sentences must come through with
 * their white space tidied.
 */
#include "kiv-speech/speech_error.h"

#include <gtest/gtest.h>

namespace kiv::speech {
namespace {

TEST(SpeechErrorMessage, HidesTechnicalTexts) {
  const char* technical[] = {
      "HTTP 503",
      "http 404 not found",
      "The server returned 500",
      "status 429",
      "getaddrinfo EAI_AGAIN",
      "connect ECONNREFUSED 127.0.0.1:443",
      "socket hang up",
      "spawn ENOENT",
      "Command failed: x",
      "Request aborted",
      "a/b",
      "line one\nline two",
      "",
      " \t\u3000",
      "timeout",
      "see https://example.com",
      "zip",
      "manifest url",
      "ABORTED by peer",
      "HTTP\u00A0500",
      "status \u0665\u0660\u0660",  // Unicode white space and digits
  };
  for (const char* text : technical) {
    EXPECT_EQ(speech_error_message(SpeechError::message(text)), "Could not transcribe") << text;
  }
}

TEST(SpeechErrorMessage, ShowsPlainSentencesCollapsed) {
  struct Case {
    SpeechError error;
    const char* shown;
  };
  // Several rows are near misses of the hidden list, so loosening a pattern shows up here:
  // "Timeout" differs from "timeout" by its capital, "status 42" has one digit too few and "HTTP
  // 5000" one too many. A byte that is not valid UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {SpeechError::message("No speech engine is set up"), "No speech engine is set up"},
      {SpeechError::message("Recording is too long to upload"), "Recording is too long to upload"},
      {SpeechError::cancelled(), "Speech was cancelled"},
      {SpeechError::message("  Engine   busy\tnow "), "Engine busy now"},
      {SpeechError::message("Timeout"), "Timeout"},
      {SpeechError::message("status 42"), "status 42"},
      {SpeechError::message("HTTP 5000"), "HTTP 5000"},
      {SpeechError::message("Bad \xFF byte"), "Bad \uFFFD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(speech_error_message(c.error), c.shown);
  EXPECT_EQ(display_text(SpeechError::cancelled()), "Speech was cancelled");
  EXPECT_EQ(display_text(cleanup_returned_nothing()), "Cleanup endpoint returned nothing");
}

}  // namespace
}  // namespace kiv::speech
