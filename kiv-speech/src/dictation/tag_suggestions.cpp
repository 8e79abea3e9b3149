#include "kiv-speech/dictation/tag_suggestions.h"

#include <algorithm>
#include <thread>

#include "base/utf8.h"
#include "kiv-speech/dictation/chat_dispatch.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/dictation/speech_choice.h"
#include "unicode_text.h"

namespace kiv::speech {

namespace {

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  for (const unicode::Char& c : unicode::decode(text)) out.push_back(c.code);
  return out;
}

std::string_view trim(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::vector<unicode::Char> chars = unicode::decode(text);
  if (chars.size() <= count) return std::string(text);
  return std::string(text.substr(0, chars[count].offset));
}

bool splits_pieces(char32_t c) {
  return c == '\n' || c == ',' || c == ';' || c == 0xFF0C || c == 0x3001;
}

bool leading_junk(char32_t c) {
  return c == '\t' || c == ' ' || c == '#' || c == '*' || c == '-' || c == 0x2022;
}
bool edge_junk(char32_t c) {
  return c == '\t' || c == '\r' || c == ' ' || c == '"' || c == '\'' || c == '.' || c == '`';
}

std::string normalize_piece(std::u32string_view piece) {
  while (!piece.empty() && leading_junk(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && edge_junk(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && edge_junk(piece.back())) piece.remove_suffix(1);
  std::string lower = unicode::to_lower(unicode::encode(piece));
  std::string out;
  std::string word;
  for (const unicode::Char& c : unicode::decode(lower)) {
    if (unicode::is_white_space(c.code)) {
      if (!word.empty()) out += (out.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += lower.substr(c.offset, c.length);
    }
  }
  if (!word.empty()) out += (out.empty() ? "" : " ") + word;
  return out;
}

bool forbidden(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c < 0x80 && c != '-' &&
      std::string_view("!\"#$%&'()*+,./:;<=>?@[\\]^_`{|}~").find(static_cast<char>(c)) !=
          std::string_view::npos)
    return true;
  switch (c) {
    case 0x3002:
    case 0xFF0C:
    case 0x3001:
    case 0x0964:
    case 0xFF01:
    case 0xFF1F:
    case 0xFF1A:
    case 0xFF1B:
      return true;
    default:
      return false;
  }
}

bool acceptable(const std::string& piece) {
  std::u32string chars = to_u32(piece);
  if (chars.size() > kTagMaxCharacters) return false;
  std::size_t spaces = 0;
  for (char32_t c : chars) {
    if (c == ' ') ++spaces;
    if (forbidden(c)) return false;
  }
  return spaces <= 1 && piece != "none";
}

}  // namespace

bool worth_suggesting_tags(std::string_view note_body) {
  return code_point_count(trim(note_body)) >= kTagMinimumNoteCharacters;
}

ChatPrompt tag_request(std::string_view note_body, const std::vector<std::string>& known_tags) {
  std::string user =
      "<note>\n" + first_characters(trim(note_body), kTagNoteCharacters) + "\n</note>";
  if (!known_tags.empty()) {
    user += "\n<existing>\n";
    for (std::size_t i = 0; i < known_tags.size() && i < kTagKnownTags; ++i) {
      if (i > 0) user += ", ";
      user += known_tags[i];
    }
    user += "\n</existing>";
  }
  return {std::string(kTagSystemPrompt), std::move(user)};
}

std::vector<std::string> tag_pieces(std::string_view reply) {
  std::vector<std::string> out;
  std::u32string chars = to_u32(reply);
  std::u32string_view rest = chars;
  while (true) {
    std::size_t cut = 0;
    while (cut < rest.size() && !splits_pieces(rest[cut])) ++cut;
    std::string piece = normalize_piece(rest.substr(0, cut));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (cut >= rest.size()) break;
    rest.remove_prefix(cut + 1);
  }
  return out;
}

std::vector<std::string> parse_tag_reply(std::string_view reply,
                                         const std::vector<std::string>& known_tags,
                                         const std::vector<std::string>& note_tags) {
  std::vector<std::string> pieces = tag_pieces(reply);
  if (pieces.size() >= 4) return {};
  std::vector<std::string> taken;
  for (const std::string& tag : note_tags) taken.push_back(unicode::to_lower(tag));
  std::vector<std::string> accepted;
  for (const std::string& piece : pieces) {
    if (!acceptable(piece)) continue;
    std::string written = piece;
    for (const std::string& known : known_tags) {
      if (unicode::to_lower(known) == piece) {
        written = known;
        break;
      }
    }
    std::string lower = unicode::to_lower(written);
    if (std::find(taken.begin(), taken.end(), lower) != taken.end()) continue;
    taken.push_back(lower);
    accepted.push_back(std::move(written));
  }
  return accepted;
}

std::expected<std::vector<std::string>, SpeechError> suggest_tags(
    const SpeechBackends& backends, const DictationPrefs& prefs, std::string_view note_body,
    const std::vector<std::string>& known_tags, const std::vector<std::string>& note_tags) {
  const ProviderInfo* provider = find_backend_provider(backends, prefs.cleanup_provider);
  if (!provider || !provider->is_local || provider->base_url.empty() || !provider->cleanup)
    return std::unexpected(SpeechError::message("No local model proposes tags"));
  std::string model =
      selected_model(prefs.speech_models, catalog_of(backends), Step::cleanup, provider->id);
  if (model.empty())
    return std::unexpected(SpeechError::message(provider->name + " has no model chosen"));

  SpeechCandidate candidate{{}, std::move(model), *provider};
  CancelToken token;
  std::thread(cancel_after, token, backends.limits.tags).detach();
  auto reply = chat_with_candidate(chat_context(backends), candidate,
                                   tag_request(note_body, known_tags), token);
  cancel_token_cancel(token);
  if (!reply) return std::unexpected(reply.error());
  return parse_tag_reply(reply->text, known_tags, note_tags);
}

}  // namespace kiv::speech
