/*
 * Reads token counts, cost, duration and generation id from provider replies that name and nest
 * them differently. read_usage tries a list of known places for each figure and takes the first
 * usable number, leaving a figure unset when none is found. merge_usage joins the figures of two
 * replies. The remaining functions take the text out of chat replies and estimate a token limit
 * for a prompt.
 */
#include "kiv-speech/providers/usage.h"

#include <cmath>
#include <initializer_list>

#include "base/utf8.h"
#include "kiv-speech/js_text.h"

namespace kiv::speech {
namespace {

// Takes null and gives null, so lookups can be nested without a check at each level. A member that
// is not an object counts as missing.
const json::Json* object_member(const json::Json* object, std::string_view key) {
  if (!object) return nullptr;
  const json::Json* member = json::find_member(*object, key);
  return member && member->is_object() ? member : nullptr;
}

// Accepts JSON numbers and numeric text, such as 12 or "12". Infinite and NaN results are refused.
std::optional<double> number_of(const json::Json& value) {
  if (value.is_number()) {
    double x = value.get<double>();
    return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  // JavaScript's Number turns blank text into 0, which would pass for a reported zero; here blank
  // text means no number.
  if (trim_whitespace_bom(text).empty()) return std::nullopt;
  std::optional<double> x = js_number(text);
  return x && std::isfinite(*x) ? x : std::nullopt;
}

// One place to look for a figure. `object` may be null when the reply lacks that part.
struct Candidate {
  const json::Json* object;
  const char* key;
};

// Order is priority. A member that is missing or not numeric is passed over for the next one, but
// a 0 is a valid find and ends the search.
std::optional<double> first_number(std::initializer_list<Candidate> candidates) {
  for (const Candidate& candidate : candidates) {
    if (!candidate.object) continue;
    const json::Json* member = json::find_member(*candidate.object, candidate.key);
    if (!member) continue;
    if (auto x = number_of(*member)) return x;
  }
  return std::nullopt;
}

// Accepts ids that start with "gen_". The plain "id" of a reply may belong to something else, and
// the prefix tells them apart.
std::optional<std::string> generation_id_of(const json::Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  const std::string& id = value->get_ref<const std::string&>();
  if (id.size() >= 4 && id.starts_with("gen_")) return id;
  return std::nullopt;
}

// Looks at the first choice and ignores the others. `holder` is "message" for whole replies and
// "delta" for streamed pieces.
std::optional<std::string> choice_content(const json::Json& value, std::string_view holder) {
  const json::Json* choices = value.is_object() ? json::find_member(value, "choices") : nullptr;
  if (!choices || !choices->is_array() || choices->empty()) return std::nullopt;
  const json::Json& first = (*choices)[0];
  const json::Json* message = object_member(&first, holder);
  if (!message) return std::nullopt;
  return json::get_string(*message, "content");
}

}  // namespace

Usage read_usage(const json::Json& value) {
  Usage usage;
  if (!value.is_object()) return usage;
  const json::Json* data = object_member(&value, "data");
  // Some replies wrap everything in a "data" object; when there is one, all lookups below start
  // inside it.
  const json::Json* r = data ? data : &value;
  const json::Json* u = object_member(r, "usage");
  const json::Json* d = object_member(u, "input_token_details");
  // The gateway's figures may sit under a camelCase or a snake_case key; the second is tried when
  // the first gives no object.
  const json::Json* g = object_member(object_member(r, "providerMetadata"), "gateway");
  if (!g) g = object_member(object_member(r, "provider_metadata"), "gateway");

  usage.audio_tokens = first_number({{d, "audio_tokens"}, {u, "audio_tokens"}});
  usage.completion_tokens = first_number({{u, "completion_tokens"},
                                          {u, "output_tokens"},
                                          {u, "tokens_completion"},
                                          {r, "tokens_completion"}});
  usage.cost_usd = first_number({{r, "total_cost"}, {r, "gateway_cost"}, {r, "cost"}});
  if (!usage.cost_usd) {
    // A bare number in "usage" is the cost; a numeric text there is not.
    const json::Json* plain = json::find_member(*r, "usage");
    if (plain && plain->is_number()) usage.cost_usd = number_of(*plain);
  }
  // Costs inside "usage" and then the gateway's come last, so a cost stated at the top of the
  // reply wins.
  if (!usage.cost_usd)
    usage.cost_usd = first_number(
        {{u, "cost"}, {u, "total_cost"}, {g, "totalCost"}, {g, "total_cost"}, {g, "cost"}});
  usage.prompt_tokens = first_number(
      {{u, "prompt_tokens"}, {u, "input_tokens"}, {u, "tokens_prompt"}, {r, "tokens_prompt"}});
  usage.duration_seconds =
      first_number({{r, "durationInSeconds"}, {r, "duration_in_seconds"}, {u, "seconds"}});

  if (g) {
    const json::Json* id = json::find_member(*g, "generationId");
    // A missing or null "generationId" falls back to the snake_case key.
    if (!id || id->is_null()) id = json::find_member(*g, "generation_id");
    usage.generation_id = generation_id_of(id);
  }
  // Without a gateway id, the reply's own id is taken if it has the right prefix.
  if (!usage.generation_id) usage.generation_id = generation_id_of(json::find_member(*r, "id"));
  return usage;
}

// Chooses field by field, so a later reply that reports just a cost keeps the earlier token
// counts. A newer value of 0 replaces an older one, because what counts is whether the field is
// set.
Usage merge_usage(const Usage& older, const Usage& newer) {
  Usage out;
  out.audio_tokens = newer.audio_tokens ? newer.audio_tokens : older.audio_tokens;
  out.completion_tokens =
      newer.completion_tokens ? newer.completion_tokens : older.completion_tokens;
  out.cost_usd = newer.cost_usd ? newer.cost_usd : older.cost_usd;
  out.prompt_tokens = newer.prompt_tokens ? newer.prompt_tokens : older.prompt_tokens;
  out.duration_seconds = newer.duration_seconds ? newer.duration_seconds : older.duration_seconds;
  out.generation_id = newer.generation_id ? newer.generation_id : older.generation_id;
  return out;
}

std::optional<std::string> chat_message_content(const json::Json& value) {
  return choice_content(value, "message");
}

std::optional<std::string> chat_delta_content(const json::Json& value) {
  return choice_content(value, "delta");
}

// Takes one token per four code points, rounded up, and allows twice that, with a floor of 256.
// For 1001 code points, (1001 + 3) / 4 is 251 and the result is 502; up to 512 code points the
// floor applies.
long long estimate_max_tokens(const ChatPrompt& prompt) {
  auto n = static_cast<long long>(code_point_count(prompt.system) + code_point_count(prompt.user));
  long long e = (n + 3) / 4;
  return std::max(256LL, 2 * e);
}

}  // namespace kiv::speech
