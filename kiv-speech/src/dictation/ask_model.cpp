#include "kiv-speech/dictation/ask_model.h"

#include <thread>

#include "kiv-speech/dictation/chat_dispatch.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "kiv-speech/js_text.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

std::string_view trim_end(std::string_view text) {
  return unicode::trim(text, unicode::is_js_space, unicode::Ends::end);
}

}  // namespace

std::expected<std::string, SpeechError> ask_model(const SpeechBackends& backends,
                                                  const DictationPrefs& prefs,
                                                  std::string_view system_text,
                                                  std::string_view user_text,
                                                  const CancelToken& cancel) {
  const std::vector<SpeechCandidate> candidates = speech_candidates(backends, prefs, Step::cleanup);
  SpeechError last = SpeechError::message("No cleanup model is set up");
  CancelToken child;
  std::thread(watch_cancel, cancel, child, std::chrono::steady_clock::now() + backends.limits.ask)
      .detach();
  const ChatContext context = chat_context(backends);
  const ChatPrompt prompt{std::string(system_text), std::string(user_text)};

  for (const SpeechCandidate& candidate : candidates) {
    if (cancel_token_is_cancelled(child)) break;
    auto reply = chat_with_candidate(context, candidate, prompt, child);
    if (!reply) {
      if (reply.error().is_cancelled()) break;
      last = reply.error();
      continue;
    }
    std::string_view answer = trim_whitespace_bom(reply->text);
    if (answer.empty()) {
      last = SpeechError::message(candidate.provider.name + " returned nothing");
      continue;
    }
    cancel_token_cancel(child);
    return std::string(answer);
  }
  const bool gave_up = cancel_token_is_cancelled(child);
  cancel_token_cancel(child);
  if (gave_up) {
    if (cancel_token_is_cancelled(cancel)) return std::unexpected(SpeechError::cancelled());
    return std::unexpected(SpeechError::message("The model took too long"));
  }
  return std::unexpected(last);
}

std::string voice_edit_user_message(std::string_view selection, std::string_view instruction) {
  return "<instruction>\n" + std::string(trim_whitespace_bom(instruction)) +
         "\n</instruction>\n<text>\n" + std::string(selection) + "\n</text>";
}

std::optional<std::string> unwrap_result_tags(std::string_view reply, bool lenient) {
  constexpr std::string_view kOpen = "<result>", kClose = "</result>";
  std::string_view candidate;
  bool cut_off_check = false;
  if (std::size_t open = reply.find(kOpen); open != std::string_view::npos) {
    std::string_view body = reply.substr(open + kOpen.size());
    std::size_t close = body.rfind(kClose);
    if (close != std::string_view::npos) {
      candidate = body.substr(0, close);
    } else {
      if (!lenient) return std::nullopt;
      candidate = body;
      cut_off_check = true;
    }
  } else {
    if (!lenient) return std::nullopt;
    std::size_t close = reply.rfind(kClose);
    if (close != std::string_view::npos) {
      candidate = reply.substr(0, close);
    } else {
      candidate = reply;
      cut_off_check = true;
    }
  }
  if (cut_off_check) {
    candidate = trim_end(candidate);
    for (std::size_t length = 8; length >= 2; --length) {
      if (candidate.ends_with(std::string_view("</result").substr(0, length))) {
        candidate.remove_suffix(length);
        break;
      }
    }
  }
  std::string_view trimmed = trim_whitespace_bom(candidate);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::string keep_selection_spacing(std::string_view selection, std::string_view new_text) {
  std::string_view core = trim_whitespace_bom(selection);
  std::string_view lead, trail;
  if (core.empty()) {
    lead = trail = selection;
  } else {
    std::size_t start = static_cast<std::size_t>(core.data() - selection.data());
    lead = selection.substr(0, start);
    trail = selection.substr(start + core.size());
  }
  return std::string(lead) + std::string(trim_whitespace_bom(new_text)) + std::string(trail);
}

std::expected<std::string, SpeechError> voice_edit(const SpeechBackends& backends,
                                                   const DictationPrefs& prefs,
                                                   std::string_view selection,
                                                   std::string_view instruction,
                                                   const CancelToken& cancel) {
  bool lenient = false;
  {
    std::vector<SpeechCandidate> candidates = speech_candidates(backends, prefs, Step::cleanup);
    if (!candidates.empty()) {
      const ProviderInfo& first = candidates.front().provider;
      lenient = first.cleanup && first.cleanup->api == ChatApi::DeviceHelper;
    }
  }
  auto answer = ask_model(backends, prefs, kVoiceEditSystemPrompt,
                          voice_edit_user_message(selection, instruction), cancel);
  if (!answer) return answer;
  std::optional<std::string> text = unwrap_result_tags(*answer, lenient);
  if (!text) return std::unexpected(SpeechError::message("The model did not return the text"));
  return keep_selection_spacing(selection, *text);
}

}  // namespace kiv::speech
