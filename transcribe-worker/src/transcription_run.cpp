/*
 * Turns a buffer of float samples into text by cutting it into pieces, running the engine on each
 * piece and joining the cleaned texts with spaces. transcribe_chunked picks the pieces,
 * transcribe_piece runs one and halves it when the engine finds it too long or cuts its output
 * short, and run_engine_once makes a single engine call in a session of its own. map_status then
 * turns the engine's status into text or a typed error. The first error that cannot be cured by
 * halving ends the whole run, and the texts gathered so far are dropped.
 */
#include "transcribe_worker/transcription_run.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio_chunks/audio_chunks.h"
#include "transcribe_worker/text.h"
#include "transcribe_worker/transcript_cleanup.h"

namespace kiv::transcribe {
namespace {

namespace abi = engine_abi;

TranscribeError failed(std::string message) {
  return {TranscribeError::Kind::Failed, std::move(message)};
}

// Opens an engine session for one run and frees it on every path.
class Session {
 public:
  // Takes over a session that session_init has already opened. The library is held by reference,
  // so it must outlive this object.
  Session(const EngineLibrary& lib, void* session) : m_lib(lib), m_session(session) {}
  // A copy would free the same session a second time.
  Session(const Session&) = delete;
  ~Session() { m_lib.session_free(m_session); }
  void* get() const { return m_session; }

 private:
  const EngineLibrary& m_lib;
  void* m_session;
};

// Writes a field into a raw parameter record by byte offset; memcpy makes this valid for any
// alignment. Callers spell out T because it sets how many bytes are written, and offset plus that
// size must stay inside the record.
template <class T>
void write_at(unsigned char* record, std::size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// Reads the text out of the session, so it must run before the session is freed.
RunResult<RunText> map_status(const EngineLibrary& lib, void* session, std::int32_t status) {
  switch (status) {
    case 0:
      return RunText{utf8_lossy(lib.full_text(session)), lib.was_truncated(session) != 0};
    // Text produced before the repetition is kept as a success, with truncated set to false so
    // that transcribe_piece does not halve the piece. Only null or blank text turns this status
    // into a failure.
    case abi::kStatusRepeating: {
      const char* partial = lib.full_text(session);
      std::string text = utf8_lossy(partial);
      if (partial && !is_blank(text)) return RunText{std::move(text), false};
      return std::unexpected(failed("run stopped: output began repeating"));
    }
    case abi::kStatusTooLong:
    case abi::kStatusTooLongForModel:
      return std::unexpected(
          TranscribeError{TranscribeError::Kind::TooLong,
                          engine_status_text(lib.status_string, status, "transcribe_run")});
    // The message can stay empty, since neither diagnostic() nor the worker's abort reply reads
    // it.
    case abi::kStatusAborted:
      return std::unexpected(TranscribeError{TranscribeError::Kind::Aborted, {}});
    default:
      return std::unexpected(
          failed(engine_status_text(lib.status_string, status, "transcribe_run")));
  }
}

// Appends the text of one piece to texts, calling itself on both halves when the engine cannot
// take the piece whole. A piece of 9 samples above the threshold would split into 4 and 5, so no
// sample is lost or run twice at the same level.
RunResult<void> transcribe_piece(const LoadedModel& model, std::span<const float> piece,
                                 const std::optional<std::string>& language,
                                 const EngineVocabulary& vocabulary, const AbortFlags& flags,
                                 std::vector<std::string>& texts) {
  RunResult<RunText> result = run_engine_once(model, piece, language, vocabulary, flags);
  bool too_long = !result && result.error().kind == TranscribeError::Kind::TooLong;
  bool truncated = result && result->truncated;
  // Text from a truncated run is discarded here and both halves are run afresh. Below the
  // threshold the truncated text is accepted as it is, while a too-long error goes back to the
  // caller.
  if ((too_long || truncated) && piece.size() >= kSmallestHalvedPiece) {
    std::size_t half = piece.size() / 2;
    // The first half must finish before the second starts, because texts is joined in the order of
    // appending. An error here, such as an abort, skips the second half.
    if (auto first = transcribe_piece(model, piece.first(half), language, vocabulary, flags, texts);
        !first)
      return first;
    return transcribe_piece(model, piece.subspan(half), language, vocabulary, flags, texts);
  }
  if (!result) return std::unexpected(std::move(result.error()));
  texts.push_back(clean_piece_text(vocabulary, result->text));
  return {};
}

std::string escape_for_diagnostic(std::string_view message) {
  std::string out;
  for (char ch : message) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test
    // below. As unsigned values they pass through unchanged, which keeps UTF-8 letters intact.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u{%x}", c);
      out += escape;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

std::string TranscribeError::diagnostic() const {
  switch (kind) {
    case Kind::Aborted:
      return "Aborted";
    case Kind::TooLong:
      return "TooLong(\"" + escape_for_diagnostic(message) + "\")";
    case Kind::Failed:
      return "Failed(\"" + escape_for_diagnostic(message) + "\")";
  }
  return "Failed";
}

// Gives the piece size in samples as eight times the model's limit, capped at kLargestPiece: a
// limit of 1000 gives 8000. Zero or a negative limit means the cap alone applies.
std::size_t largest_piece(std::int64_t input_limit) {
  if (input_limit <= 0) return kLargestPiece;
  // Comparing against the divided cap comes before the multiplication, so a huge limit cannot
  // overflow it.
  if (input_limit >= static_cast<std::int64_t>(kLargestPiece / 8)) return kLargestPiece;
  return static_cast<std::size_t>(input_limit) * 8;
}

// Measures loudness as the highest standard deviation of any window, in decibels. Taking the mean
// out first makes a constant offset count as silence, and using the peak window lets one short
// loud stretch keep a quiet piece. Samples switching between 1 and -1 give a deviation of 1, hence
// 0 dB.
double piece_level_db(std::span<const float> piece) {
  // Four partial sums per pass keep the additions from waiting on each other;
  // this is the hot loop of long recordings (every sample of every piece).
  auto sum = [](std::span<const float> window, auto term) {
    double acc[4] = {0.0, 0.0, 0.0, 0.0};
    std::size_t i = 0;
    for (; i + 4 <= window.size(); i += 4)
      for (std::size_t k = 0; k < 4; ++k) acc[k] += term(window[i + k]);
    // Up to three samples left over after the groups of four go into the first partial sum.
    for (; i < window.size(); ++i) acc[0] += term(window[i]);
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
  };
  double peak = 0.0;
  for (std::size_t start = 0; start < piece.size(); start += kLevelWindow) {
    // The last window may be shorter. It still holds at least one sample, so the divisions by
    // count are never by zero.
    std::span<const float> window =
        piece.subspan(start, std::min(kLevelWindow, piece.size() - start));
    const double count = static_cast<double>(window.size());
    const double mean = sum(window, [](float s) { return static_cast<double>(s); }) / count;
    const double spread = sum(window, [mean](float s) {
      double d = static_cast<double>(s) - mean;
      return d * d;
    });
    double deviation = std::sqrt(spread / count);
    if (deviation > peak) peak = deviation;  // a NaN window never wins
  }
  // The floor keeps log10 away from zero; silence and an empty piece both come out at -120 dB.
  return 20.0 * std::log10(std::max(peak, 0.000001));
}

RunResult<RunText> run_engine_once(const LoadedModel& model, std::span<const float> samples,
                                   const std::optional<std::string>& language,
                                   const EngineVocabulary& vocabulary, const AbortFlags& flags) {
  // Language, prompt and phrases cross as C strings; a NUL inside would cut them.
  auto no_nul = [](std::string_view text) -> RunResult<void> {
    if (auto ok = check_no_nul(text); !ok) return std::unexpected(failed(ok.error().message));
    return {};
  };
  if (language) KIV_TRY(no_nul(*language));
  if (vocabulary.prompt) KIV_TRY(no_nul(*vocabulary.prompt));
  for (const std::string& phrase : vocabulary.phrases) KIV_TRY(no_nul(phrase));
  // These pointers borrow from the strings in vocabulary, which must stay unchanged until the
  // engine's run returns.
  std::vector<const char*> phrases;
  for (const std::string& phrase : vocabulary.phrases) phrases.push_back(phrase.c_str());

  // Checked before a session is opened and before the count is narrowed to 32 bits. The TooLong
  // kind lets transcribe_piece react by halving.
  if (samples.size() > kMaxEngineRunSamples)
    return std::unexpected(TranscribeError{TranscribeError::Kind::TooLong, "input too long"});

  const EngineLibrary& lib = *model.library;
  alignas(8) std::array<unsigned char, abi::kSessionParamsSize> session_params{};
  lib.session_params_init(session_params.data());
  void* raw_session = nullptr;
  std::int32_t status = lib.session_init(model.handle.get(), session_params.data(), &raw_session);
  // A zero status with a null session also counts as failure, and a session handed out along with
  // an error status is still freed.
  if (status != 0 || !raw_session) {
    if (raw_session) lib.session_free(raw_session);
    return std::unexpected(
        failed(engine_status_text(lib.status_string, status, "opening session")));
  }
  Session session(lib, raw_session);

  alignas(8) std::array<unsigned char, abi::kRunParamsSize> run_params{};
  lib.run_params_init(run_params.data());
  // Fields are set after run_params_init, which would otherwise be free to overwrite them.
  // Optional fields that are not given keep what it put there.
  write_at<std::int32_t>(run_params.data(), abi::kRunReserved, 0);
  if (language) write_at<const char*>(run_params.data(), abi::kRunLanguage, language->c_str());
  if (!phrases.empty()) {
    write_at<const char* const*>(run_params.data(), abi::kRunPhrases, phrases.data());
    write_at<std::int32_t>(run_params.data(), abi::kRunPhraseCount,
                           static_cast<std::int32_t>(phrases.size()));
  }
  if (vocabulary.prompt)
    write_at<const char*>(run_params.data(), abi::kRunPrompt, vocabulary.prompt->c_str());

  // The callback receives the address of the caller's flags, so they must stay alive for the whole
  // run.
  lib.set_abort_callback(session.get(), &engine_abort_callback,
                         const_cast<void*>(static_cast<const void*>(&flags)));
  status = lib.run(session.get(), samples.data(), static_cast<std::int32_t>(samples.size()),
                   run_params.data());
  // Detached as soon as the run ends, so the session no longer holds a pointer to flags.
  lib.set_abort_callback(session.get(), nullptr, nullptr);
  return map_status(lib, session.get(), status);
}

RunResult<std::string> transcribe_chunked(const LoadedModel& model, std::span<const float> samples,
                                          const std::optional<std::string>& language,
                                          const EngineVocabulary& vocabulary,
                                          const AbortFlags& flags) {
  std::vector<std::span<const float>> pieces;
  // Such a model gets the whole recording as one piece, with no silence check.
  if (model.any_length) {
    pieces.push_back(samples);
  } else {
    for (const audio_chunks::AudioChunk& chunk :
         audio_chunks::split_audio_chunks(samples, kSampleRate, largest_piece(model.input_limit)))
      pieces.push_back(samples.subspan(chunk.start, chunk.length));
    // A recording that forms a single piece goes to the engine however quiet it is. With two or
    // more, silent pieces are dropped, and if all of them are, the result is an empty text and not
    // an error.
    if (pieces.size() >= 2) {
      std::erase_if(pieces, [](std::span<const float> piece) {
        return piece.empty() || static_cast<float>(piece_level_db(piece)) < kSilenceThresholdDb;
      });
    }
  }

  std::vector<std::string> texts;
  for (std::span<const float> piece : pieces)
    KIV_TRY(transcribe_piece(model, piece, language, vocabulary, flags, texts));

  std::string joined;
  for (const std::string& text : texts) {
    std::string_view trimmed = trim_transcript(text);
    // Skipping blank texts avoids doubled spaces: "a", "" and "b" join to "a b".
    if (trimmed.empty()) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += trimmed;
  }
  return joined;
}

}  // namespace kiv::transcribe
