// Replies from cloud providers and the files Kiv caches from them: the first
// byte picks a provider, the rest is the reply body. Every reader gives a
// value or a clear error, never a crash, whatever the body holds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/json.h"
#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/model_list.h"
#include "kiv-speech/catalog_state/model_speeds.h"
#include "kiv-speech/catalog_state/price_table.h"
#include "kiv-speech/catalog_state/speed_log.h"
#include "kiv-speech/dictation/dictation_cost.h"
#include "kiv-speech/local/model_receipt.h"
#include "kiv-speech/local/worker_reply.h"
#include "kiv-speech/providers/chat_request.h"
#include "kiv-speech/providers/cloud_transcription.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-speech/providers/usage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  using namespace kiv::speech;
  if (size < 1) return 0;
  const auto& providers = provider_catalog();
  const ProviderInfo& provider = providers[data[0] % providers.size()];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  (void)decode_reply(body);
  (void)parse_receipt(body);
  auto parsed = json::parse_json(body);
  if (!parsed) return 0;
  const json::Json& value = *parsed;
  (void)read_chat_reply(provider, value);
  (void)read_transcript_checked(provider, value);
  (void)read_model_list(provider, Step::cleanup, value, "2026-03-14T09:00:00.000Z");
  (void)read_model_list(provider, Step::transcription, value, "2026-03-14T09:00:00.000Z");
  (void)read_usage(value);
  (void)chat_message_content(value);
  (void)chat_delta_content(value);
  (void)validate_credential_values(provider, value);
  (void)remote_models_from_json(value);
  (void)speed_from_endpoints(value, "2026-03-14T09:00:00.000Z");
  (void)speeds_to_json(speeds_from_json(value));
  (void)speed_log_to_json(speed_log_from_json(value));
  (void)price_snapshot_from_json(value);
  (void)figures_from_note(value);
  (void)positive_duration(&value);
  return 0;
}
