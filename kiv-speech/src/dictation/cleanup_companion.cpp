#include "kiv-speech/dictation/cleanup_companion.h"

#include "base/run_child_process.h"
#include "base/utf8.h"
#include "json/json.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {

namespace {

bool something_at(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
             std::filesystem::file_type::not_found &&
         !error;
}

// The first `count` characters of valid UTF-8.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < text.size(); ++n)
    at += decode_utf8_step(text.substr(at)).length;
  return std::string(text.substr(0, at));
}

// A path that never falls back to a PATH search.
std::string program_text(const std::filesystem::path& program) {
  std::string text = program.string();
  return text.find('/') == std::string::npos ? "./" + text : text;
}

}  // namespace

std::expected<std::string, SpeechError> run_cleanup_companion(
    const std::filesystem::path& companion_folder, std::string_view system_prompt,
    std::string_view user_message, const std::optional<CancelToken>& cancel) {
  if (cancel && cancel_token_is_cancelled(*cancel))
    return std::unexpected(SpeechError::cancelled());
  std::filesystem::path program = companion_folder / kCleanupCompanionName;
  if (!something_at(program))
    return std::unexpected(SpeechError::message("cleanup helper is missing"));

  json::Json request = json::Json::object();
  request["instructions"] = std::string(system_prompt);
  request["prompt"] = std::string(user_message);

  ChildCommand command;
  command.program = program_text(program);
  command.input = json::dump_json(request);
  if (cancel) command.cancelled = [token = *cancel] { return cancel_token_is_cancelled(token); };
  ChildRun run = run_child_process(command);

  switch (run.outcome) {
    case ChildOutcome::cancelled:
    case ChildOutcome::timed_out:
      return std::unexpected(SpeechError::cancelled());
    case ChildOutcome::failed:
      return std::unexpected(SpeechError::message(run.message));
    case ChildOutcome::finished:
      break;
  }
  if (cancel && cancel_token_is_cancelled(*cancel))
    return std::unexpected(SpeechError::cancelled());
  if (!run.status.success()) {
    std::string text = decode_utf8_lossy(run.stderr_bytes);
    std::string cut = first_characters(trim_whitespace_bom(text), kCompanionErrorChars);
    return std::unexpected(SpeechError::message(cut.empty() ? "cleanup failed" : cut));
  }
  Result<json::Json> answer = json::parse_json(decode_utf8_lossy(run.stdout_bytes));
  if (!answer) return std::unexpected(SpeechError::message("cleanup helper returned nothing"));
  if (std::optional<std::string> text = json::get_string(*answer, "text")) return *text;
  if (std::optional<std::string> error = json::get_string(*answer, "error"))
    return std::unexpected(SpeechError::message(*error));
  return std::unexpected(SpeechError::message("cleanup failed"));
}

HelperCheck parse_helper_check(std::string_view output) {
  Result<json::Json> value = json::parse_json(decode_utf8_lossy(output));
  if (!value || !value->is_object()) return {false, "unavailable"};
  return {json::get_bool(*value, "available").value_or(false),
          json::get_string(*value, "reason").value_or("")};
}

HelperCheck check_cleanup_companion(const std::filesystem::path& companion_folder,
                                    std::chrono::milliseconds time_limit) {
  std::filesystem::path program = companion_folder / kCleanupCompanionName;
  if (!something_at(program)) return {false, "missing"};
  ChildCommand command;
  command.program = program_text(program);
  command.arguments = {"--check"};
  command.time_limit = time_limit;
  ChildRun run = run_child_process(command);
  switch (run.outcome) {
    case ChildOutcome::timed_out:
    case ChildOutcome::cancelled:
      return {false, "unavailable"};
    case ChildOutcome::failed:
      return {false, "missing"};
    case ChildOutcome::finished:
      break;
  }
  return parse_helper_check(run.stdout_bytes);
}

}  // namespace kiv::speech
