#include "kiv-speech/dictation/transcript_cleanup.h"

#include <cstdio>
#include <thread>

#include "base/channel.h"
#include "base/utf8.h"
#include "kiv-speech/cleanup_rules.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/short_transcript.h"
#include "kiv-speech/spoken_commands.h"
#include "kiv-speech/word_guard.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

using Clock = std::chrono::steady_clock;
using AttemptResult = std::expected<ChatReply, SpeechError>;

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
}

// The text without trailing white space of the clean-up set.
std::string_view trim_end(std::string_view text) {
  return unicode::trim(text, unicode::is_js_space, unicode::Ends::end);
}

std::string_view strip_fence(std::string_view s) {
  constexpr std::string_view kFence = "```";
  if (!s.starts_with(kFence) || s.size() <= kFence.size()) return s;
  std::size_t at = kFence.size();
  while (at < s.size() && s[at] >= 'a' && s[at] <= 'z') ++at;
  if (at >= s.size() || s[at] != '\n') return s;
  const std::size_t first_break = at;
  if (s.size() - first_break - 1 < 4) return s;
  if (!s.ends_with("\n```")) return s;
  const std::size_t closing_break = s.size() - 4;
  if (closing_break <= first_break + 1) return s;
  return s.substr(first_break + 1, closing_break - first_break - 1);
}

std::string_view strip_quotes(std::string_view s) {
  if (code_point_count(s) <= 1) return s;
  if (s.front() == '"' && s.back() == '"' &&
      s.substr(1, s.size() - 2).find('"') == std::string_view::npos) {
    return s.substr(1, s.size() - 2);
  }
  constexpr std::string_view kOpen = "\u201C", kClose = "\u201D";
  if (s.size() >= kOpen.size() + kClose.size() && s.starts_with(kOpen) && s.ends_with(kClose)) {
    std::string_view inner = s.substr(kOpen.size(), s.size() - kOpen.size() - kClose.size());
    if (inner.find(kOpen) == std::string_view::npos && inner.find(kClose) == std::string_view::npos)
      return inner;
  }
  return s;
}

bool is_cancelled(const std::optional<CancelToken>& cancel) {
  return cancel && cancel_token_is_cancelled(*cancel);
}

double elapsed_ms(Clock::time_point start) {
  auto elapsed = Clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

}  // namespace

std::string cleanup_user_message(std::string_view text, std::string_view dictionary) {
  std::string message =
      "<transcript>\n" + std::string(trim_whitespace_bom(text)) + "\n</transcript>";
  std::string_view words = trim_whitespace_bom(dictionary);
  if (!words.empty()) message += "\n<dictionary>\n" + std::string(words) + "\n</dictionary>";
  return message;
}

std::optional<std::string> clean_model_reply(std::string_view reply) {
  std::string_view s = strip_quotes(strip_fence(trim_whitespace_bom(reply)));
  std::string joined;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find('\n', start);
    joined += trim_end(
        s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    joined += '\n';
    start = end + 1;
  }
  std::string_view out = joined;
  while (!out.empty() && out.front() == '\n') out.remove_prefix(1);
  out = trim_end(out);
  if (out.empty()) return std::nullopt;
  return std::string(out);
}

CleanupResult cleanup_fallback(std::string_view transcript, std::string_view prepass,
                               std::string_view language) {
  CleanupResult result;
  result.transcript = std::string(transcript);
  if (prepass.empty())
    result.text = std::string(transcript);
  else if (is_english_tag(language))
    result.text = apply_spoken_commands(prepass);
  else
    result.text = std::string(prepass);
  return result;
}

CleanupResult settle_cleanup(std::string_view transcript, std::vector<CleanupAttempt> attempts,
                             const SettleTiming& timing, const std::optional<CancelToken>& cancel,
                             const WordGuard& guard, std::string_view language) {
  const std::string t(trim_whitespace_bom(transcript));
  if (attempts.empty()) {
    CleanupResult result;
    result.transcript = t;
    std::string outcome = t;
    if (is_english_tag(language)) {
      std::string words;
      for (const std::string& word : rule_pass_words(t, true, true)) {
        if (!words.empty()) words += ' ';
        words += word;
      }
      outcome = apply_spoken_commands(words);
    }
    std::string_view trimmed = trim_whitespace_bom(outcome);
    result.text = trimmed.empty() ? t : std::string(trimmed);
    return result;
  }

  const std::string p(trim_whitespace_bom(cleanup_prepass(t, language)));
  if (is_short_transcript(t)) return cleanup_fallback(t, p, language);
  if (p.empty()) return {t, t, false, std::nullopt};
  const std::string u = cleanup_user_message(p, "");

  for (CleanupAttempt& attempt : attempts) {
    if (is_cancelled(cancel)) return cleanup_fallback(t, p, language);
    CancelToken token;
    auto [sender, receiver] = make_channel<AttemptResult>();
    std::thread([run = std::move(attempt), sender = std::move(sender), token,
                 prompt = ChatPrompt{std::string(kCleanupSystemPrompt), u}]() mutable {
      sender.send(run(std::move(prompt), token));
    }).detach();
    const Clock::time_point deadline = Clock::now() + timing.attempt_limit;

    AttemptResult result = std::unexpected(SpeechError::message("cleanup step stopped"));
    while (true) {
      auto got = receiver.recv_for(timing.poll);
      if (got) {
        result = std::move(*got);
        break;
      }
      if (got.error() == RecvError::closed) break;
      if (is_cancelled(cancel)) {
        cancel_token_cancel(token);
        result = std::unexpected(SpeechError::cancelled());
        break;
      }
      if (Clock::now() >= deadline) {
        cancel_token_cancel(token);
        result = std::unexpected(SpeechError::message("The operation timed out."));
        break;
      }
    }

    if (result) {
      std::optional<std::string> c = clean_model_reply(result->text);
      if (!c) continue;
      if (guard && !guard(p, *c, language)) {
        say("cleanup reply changed the words; kept the pre-pass");
        return cleanup_fallback(t, p, language);
      }
      bool changed = *c != t;
      return {std::move(*c), t, changed, std::nullopt};
    }
    if (is_cancelled(cancel)) return cleanup_fallback(t, p, language);
    say("drov cleanup fell back: " + display_text(result.error()));
  }
  return cleanup_fallback(t, p, language);
}

std::expected<ChatReply, SpeechError> run_cleanup_attempt(
    const ChatContext& context, const SpeechCandidate& candidate, const ChatPrompt& prompt,
    const CancelToken& attempt, UsageSlot& slot, const SpeedRecorder& record_speed) {
  const Clock::time_point start = Clock::now();
  auto reply = chat_with_candidate(context, candidate, prompt, attempt);
  // The settle step prints the error: never with a key or an address's query in it.
  if (!reply && !reply.error().is_cancelled())
    return std::unexpected(
        SpeechError::message(provider_error_text(reply.error().text, candidate)));
  if (!reply) return reply;
  if (clean_model_reply(reply->text) && !cancel_token_is_cancelled(attempt)) {
    if (record_speed)
      record_speed(Step::cleanup, candidate.provider.id, candidate.model_id, elapsed_ms(start),
                   std::nullopt, reply->usage.completion_tokens);
    std::lock_guard lock(slot.mutex);
    slot.record = UsageSlot::Record{candidate.provider, candidate.model_id, reply->usage};
  }
  return reply;
}

CleanupResult run_cleanup_step(const SpeechBackends& backends, std::string_view transcript,
                               bool use_models, std::string_view language,
                               const std::vector<SpeechCandidate>& candidates,
                               const std::optional<CancelToken>& cancel) {
  const SettleTiming timing{backends.limits.cleanup_attempt, backends.limits.cleanup_poll};
  if (!use_models) return settle_cleanup(transcript, {}, timing, cancel, nullptr, language);

  auto slot = std::make_shared<UsageSlot>();
  const ChatContext context = chat_context(backends);
  std::vector<CleanupAttempt> attempts;
  for (const SpeechCandidate& candidate : candidates) {
    attempts.emplace_back([context, candidate, slot, record = backends.record_speed](
                              ChatPrompt prompt, CancelToken token) {
      return run_cleanup_attempt(context, candidate, prompt, token, *slot, record);
    });
  }
  WordGuard guard = [](std::string_view p, std::string_view reply, std::string_view lang) {
    return guard_accepts(p, reply, lang);
  };
  CleanupResult result =
      settle_cleanup(transcript, std::move(attempts), timing, cancel, guard, language);

  std::optional<UsageSlot::Record> record;
  {
    std::lock_guard lock(slot->mutex);
    record = slot->record;
  }
  if (!record) return result;
  if (record->provider.is_local) {
    bool companion =
        record->provider.cleanup && record->provider.cleanup->api == ChatApi::DeviceHelper;
    result.usage = StepCost{companion ? record->provider.name : record->model_id, 0};
    return result;
  }
  std::string prepass(trim_whitespace_bom(cleanup_prepass(result.transcript, language)));
  std::string input = std::string(kCleanupSystemPrompt) + "\n" + cleanup_user_message(prepass, "");
  std::optional<ModelPrice> price;
  if (backends.model_price)
    price = backends.model_price(record->provider.id, false, record->model_id);
  std::optional<StepPricing> pricing =
      step_pricing(record->provider.id, record->model_id, *context.gateway_models, price);
  std::optional<ModelPricing> unit_prices;
  if (pricing) unit_prices = pricing->pricing;
  result.usage =
      StepCost{record->model_id, cleanup_cost(result.text, unit_prices, input, record->usage)};
  return result;
}

}  // namespace kiv::speech
