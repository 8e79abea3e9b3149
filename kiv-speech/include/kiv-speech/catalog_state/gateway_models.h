#pragma once
// The AI gateway's model list: a copy shipped with the program, the last
// fetched list kept in gateway-models.json, and a background refresh. Readers
// never wait: they get the fetched list when there is one, else the shipped one.

#include <string>
#include <string_view>

#include "json/json.h"
#include "kiv-speech/catalog_state/catalog_state.h"

namespace kiv::speech {

inline constexpr std::string_view kGatewayModelsFile = "gateway-models.json";
// The AI gateway's model list; its per-model speed addresses hang below it.
inline constexpr std::string_view kGatewayModelsAddress = "https://ai-gateway.vercel.sh/v1/models";

// The readable entries of {"data": [...]}, in order; anything else is empty.
RemoteModelList remote_models_from_json(const json::Json& value);
std::optional<RemoteModel> remote_model_from_json(const json::Json& entry);

// The list shipped with the program, read once.
const RemoteModelList& shipped_gateway_models();
const SharedRemoteModels& shared_shipped_gateway_models();

SharedRemoteModels gateway_models(CatalogState& state);
std::string gateway_models_fetched_at(CatalogState& state);
// An empty list changes nothing.
void set_gateway_models(CatalogState& state, RemoteModelList models);

// Loads the file, then fetches the gateway's list and saves it. Concurrent
// calls collapse into one: later callers wait for the running refresh.
void refresh_gateway_models(CatalogState& state);
// The same on a detached thread that keeps the state alive; returns at once.
void start_gateway_refresh(std::shared_ptr<CatalogState> state);

}  // namespace kiv::speech
