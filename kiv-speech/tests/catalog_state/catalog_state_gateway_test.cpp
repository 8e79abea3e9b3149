// The gateway's model list cache and its endpoint speeds, against a loopback
// gateway and real files.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "catalog_state_test_support.h"
#include "kiv-speech/catalog_state/gateway_models.h"
#include "kiv-speech/catalog_state/model_speeds.h"
#include "testkit/http_server.h"

namespace kiv::speech {
namespace {

using test::read_file;
using test::TempFolder;
using test::write_file;
using testkit::HttpServer;
using testkit::RecordedRequest;
using testkit::ScriptedReply;

// Plays the gateway with a scripted loopback server and compares three things after each call:
// what the state serves from memory, what lies in the cache folder, and which requests the server
// recorded. The cache tests plant a file where one is needed, build a state from the folder and a
// list address, then refresh or fetch. Planted files are written before the state is built, so the
// state can find them. Failures come from scripted bodies and statuses or from an address without
// a listener. The parsing tests need neither server nor folder and hand JSON straight to the
// readers.
ScriptedReply json_reply(std::string body, int status = 200) {
  return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// An address where nothing listens.
std::string closed_address() {
  // The server is destroyed on return, so the address it gave out has lost its listener by the
  // time the caller uses it.
  HttpServer server([](const RecordedRequest&) { return ScriptedReply{}; });
  return server.url("/v1/models");
}

// The two prices are JSON numbers that must come out as the texts "0.000002" and "1e-7", one in
// plain decimals and one in exponent form. The embedding entry counts as a model too, hence the
// size of 2 in the tests.
constexpr std::string_view kTwoModels =
    R"({"object":"list","data":[{"id":"openai/gpt-4.1-nano","name":"GPT-4.1 nano","type":"language",)"
    R"("pricing":{"input":0.000002,"output":1e-7}},{"id":"x/y","name":"Y","type":"embedding"}]})";

TEST(GatewayModelsTest, ShippedListServesUntilARefreshBringsEntries) {
  TempFolder folder;
  auto state = new_catalog_state(folder.path(), closed_address());
  SharedRemoteModels shipped = gateway_models(*state);
  EXPECT_EQ(shipped->size(), shipped_gateway_models().size());
  // Compares the handles, not the lists behind them: the shared shipped list itself has to be
  // served, not an equal copy.
  EXPECT_EQ(shipped, shared_shipped_gateway_models());
  EXPECT_EQ(gateway_models_fetched_at(*state), "");
  // This refresh cannot connect. The handle, the empty fetch time and the absence of a file must
  // all survive it, because a file left by a failed refresh would be taken for a fetched list
  // later.
  refresh_gateway_models(*state);
  EXPECT_EQ(gateway_models(*state), shipped);
  EXPECT_EQ(gateway_models_fetched_at(*state), "");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "gateway-models.json"));

  const RemoteModel& qwen = shipped_gateway_models().front();
  EXPECT_EQ(qwen.id, "alibaba/qwen-3-14b");
  EXPECT_EQ(qwen.name, "Qwen3-14B");
  EXPECT_TRUE(qwen.temperature);
  EXPECT_EQ(qwen.reasoning_options, std::vector<ReasoningOption>{Toggle{}});
  // Prices stay text, so the digits are compared exactly and no rounding of a double can creep in.
  EXPECT_EQ(qwen.pricing.input, "0.00000012");
}

TEST(GatewayModelsTest, FetchedListReplacesAndIsSavedCompactly) {
  TempFolder folder;
  HttpServer server([](const RecordedRequest&) { return json_reply(std::string(kTwoModels)); });
  // Neither "new" nor "Kiv" exists yet, so saving has to create both folder levels.
  auto state = new_catalog_state(folder.path() / "new" / "Kiv", server.url("/v1/models"));
  // Held across the refresh to show that a new list is swapped in beside the old one and not
  // written over it.
  SharedRemoteModels before = gateway_models(*state);
  refresh_gateway_models(*state);
  SharedRemoteModels after = gateway_models(*state);
  ASSERT_EQ(after->size(), 2u);
  EXPECT_EQ(before->front().id, "alibaba/qwen-3-14b");  // readers keep what they got
  EXPECT_EQ((*after)[0].pricing.input, "0.000002");
  EXPECT_EQ((*after)[0].pricing.output, "1e-7");
  // The time comes from the real clock, so only its length can be checked: a form like
  // 2026-10-29T12:00:00.000Z has 24 characters.
  EXPECT_EQ(gateway_models_fetched_at(*state).size(), 24u);
  json::Json saved =
      json::parse_json(read_file(folder.path() / "new" / "Kiv" / "gateway-models.json")).value();
  // Parsing and dumping again must give the same bytes, which any added blank or line break would
  // spoil.
  EXPECT_EQ(json::dump_json(saved),
            read_file(folder.path() / "new" / "Kiv" / "gateway-models.json"));
  // The whole reply is kept, including the outer "object" field, and not just the fields the
  // reader uses.
  EXPECT_EQ(saved, json::parse_json(kTwoModels).value());
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target, "/v1/models");
  // The list request must carry no authorization value.
  EXPECT_EQ(server.requests()[0].header("authorization"), "");
}

TEST(GatewayModelsTest, FileListServesWhenTheGatewayIsDown) {
  TempFolder folder;
  write_file(folder.path() / "gateway-models.json", kTwoModels);
  // The file clock may count from another epoch than the system clock, so the difference between
  // the two current times is added to convert. The sum is 2026-10-29 00:00:01.234 UTC. The extra
  // 1234 ms keep the small gap between the two clock readings from pushing the time back over
  // midnight.
  std::filesystem::last_write_time(
      folder.path() / "gateway-models.json",
      std::filesystem::file_time_type(std::chrono::seconds(0)) +
          (std::chrono::sys_days(std::chrono::year(2026) / 10 / 29) - std::chrono::sys_days()) +
          std::chrono::milliseconds(1234) +
          (std::filesystem::file_time_type::clock::now().time_since_epoch() -
           std::chrono::system_clock::now().time_since_epoch()));
  // Built only after the file has its final time, because the fetch time reported below is taken
  // from it.
  auto state = new_catalog_state(folder.path(), closed_address());
  refresh_gateway_models(*state);
  EXPECT_EQ(gateway_models(*state)->size(), 2u);
  // Cut to the minute, since seconds and milliseconds depend on the clock conversion and on how
  // finely the file system stores times.
  EXPECT_EQ(gateway_models_fetched_at(*state).substr(0, 16), "2026-10-29T00:00");
}

TEST(GatewayModelsTest, EmptyOrBrokenRepliesChangeNothing) {
  // Three ways to bring no usable entry: an empty list, text that is not JSON, and a single entry
  // whose empty id gets it dropped. The third is well formed, so the decision has to be made after
  // the entries are read.
  for (std::string body :
       {R"({"data":[]})", "not json", R"({"data":[{"id":"","name":"x","type":"language"}]})"}) {
    TempFolder folder;
    write_file(folder.path() / "gateway-models.json", kTwoModels);
    HttpServer server([&](const RecordedRequest&) { return json_reply(body); });
    auto state = new_catalog_state(folder.path(), server.url("/v1/models"));
    refresh_gateway_models(*state);
    EXPECT_EQ(gateway_models(*state)->size(), 2u) << body;
    // The planted file must stay byte for byte as it was, so a useless reply may not be saved
    // either.
    EXPECT_EQ(read_file(folder.path() / "gateway-models.json"), kTwoModels) << body;
  }
  TempFolder folder;
  // The body is a good list, so only the status 500 can cause the rejection. No file is planted
  // here, which is why the shipped list is what remains.
  HttpServer server(
      [](const RecordedRequest&) { return json_reply(std::string(kTwoModels), 500); });
  auto state = new_catalog_state(folder.path(), server.url("/v1/models"));
  refresh_gateway_models(*state);
  EXPECT_EQ(gateway_models(*state), shared_shipped_gateway_models());
}

TEST(GatewayModelsTest, ConcurrentRefreshesShareOneFetch) {
  TempFolder folder;
  HttpServer server([](const RecordedRequest&) {
    ScriptedReply reply = json_reply(std::string(kTwoModels));
    // The reply takes 300 ms and the second call comes after about 50 ms, so it meets a fetch that
    // is still in flight.
    reply.delay = std::chrono::milliseconds(300);
    return reply;
  });
  auto state = new_catalog_state(folder.path(), server.url("/v1/models"));
  start_gateway_refresh(state);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  refresh_gateway_models(*state);  // waits for the running one
  EXPECT_EQ(gateway_models(*state)->size(), 2u);
  // A second fetch of its own would show up here as two requests.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(GatewayModelsTest, EntriesAreReadRuleByRule) {
  // Only "a/b" survives: the others lack an id or a name, or are not objects at all. Inside it the
  // bad parts fall away one at a time, and the entry itself stays.
  json::Json list = json::parse_json(R"({"data":[
    {"name":"no id","type":"language"},
    {"id":"a/no-name","type":"language"},
    {"id":"a/b","name":"B","type":"language","temperature":"true","tags":["x",1,"y"],
     "pricing":{"input":"","output":-0.5,"audio_input_token_cost":[1],
                "transcription_duration_cost_per_second":"0.0001"},
     "reasoning_options":[{"type":"effort","values":["low",2]},{"type":"effort","values":["low","high"]},
                          {"type":"budget_tokens","max":81920.5,"min":"1"},{"type":"other"},{"notype":1},
                          {"type":"effort"}]},
    7]})")
                        .value();
  RemoteModelList models = remote_models_from_json(list);
  ASSERT_EQ(models.size(), 1u);
  const RemoteModel& model = models[0];
  // The text "true" is not the boolean true, so it does not count.
  EXPECT_FALSE(model.temperature);
  // A bad tag is skipped alone, while one bad value in an effort list, as in ["low",2], discards
  // that whole option.
  EXPECT_EQ(model.tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(model.pricing.input, std::nullopt);
  // A number is turned into text, and a negative one is not filtered out at this stage.
  EXPECT_EQ(model.pricing.output, "-0.5");
  EXPECT_EQ(model.pricing.audio_input_token_cost, std::nullopt);
  EXPECT_EQ(model.pricing.transcription_duration_cost_per_second, "0.0001");
  // The budget keeps its fractional maximum and loses the minimum, which was text. The unknown
  // type, the entry without a type and the effort without values leave nothing behind.
  EXPECT_EQ(
      model.reasoning_options,
      (std::vector<ReasoningOption>{Effort{{"low", "high"}}, BudgetTokens{81920.5, std::nullopt}}));
  EXPECT_TRUE(remote_models_from_json(json::Json::array()).empty());
}

// The gateway's endpoint statistics, scripted per model. With a target, the
// first requests wait (at most a second) until that many are in flight, so
// the highest count seen is exactly how many the client lets run at once.
struct EndpointsGateway {
  // Guards running, most and released, which the handler may touch for several requests at once.
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  // With the default of 0 the first request already satisfies running >= target, so nothing waits.
  // A test that wants the waiting sets this before it sends anything.
  int target = 0;
  // Stays true once set, so requests after the first group pass straight through.
  bool released = false;
  // Declared last so that the mutex and counters exist before a handler can run, and are destroyed
  // only after the server is gone.
  HttpServer server{[this](const RecordedRequest& request) {
    {
      // The block ends the lock before a reply is chosen, so replies are not held up by one
      // another.
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      if (running >= target) released = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(1), [&] { return released; });
    }
    {
      std::lock_guard lock(mutex);
      // Counted down before the reply leaves. A client that starts its next request on receiving
      // the answer is therefore never counted twice.
      --running;
    }
    if (request.target.find("/broken/") != std::string::npos) return json_reply("{", 200);
    if (request.target.find("/down/") != std::string::npos) return json_reply("{}", 503);
    if (request.target.find("/empty/") != std::string::npos)
      return json_reply(R"({"data":{"endpoints":[]}})");
    // The first endpoint has only a latency of 420, the second a latency of 100 and a throughput
    // of 80. The test below expects 420 and no throughput, so figures of different endpoints are
    // not mixed.
    return json_reply(R"({"data":{"endpoints":[{"latency_last_1h":{"p50":420}},)"
                      R"({"latency_last_1h":{"p50":100},"throughput_last_1h":{"p50":80}}]}})");
  }};
};

TEST(ModelSpeedsTest, FetchesStaleIdsAndSavesTheCache) {
  TempFolder folder;
  EndpointsGateway gateway;
  double now = static_cast<double>(wall_clock_ms());
  json::Json file = json::Json::object();
  // The ages sit on both sides of the one hour limit: 59 minutes is still fresh, 60 minutes is
  // already stale.
  file["meta/llama-3.3-70b"] = {{"at", now - 59 * 60'000}, {"speed", nullptr}};
  file["meta/llama-4"] = {{"at", now - 60 * 60'000}, {"speed", nullptr}};
  // 9e15 ms lies beyond 8.64e15, the largest time a JavaScript date can hold, and the entry is
  // gone after the save.
  file["openai/gpt-4.1-nano"] = {{"at", 9e15}, {"speed", nullptr}};
  file["whisper-1"] = {{"at", now}, {"speed", nullptr}};
  write_file(folder.path() / "model-speeds.json", json::dump_json(file));
  auto state = new_catalog_state(folder.path(), gateway.server.url("/v1/models"));

  // Five of these nine ids lead to a request. The 59 minute entry is fresh, and "whisper-1", "a
  // b/c" and "a/b/c" are not of the form vendor/model.
  fetch_model_speeds(*state, {"meta/llama-3.3-70b", "meta/llama-4", "whisper-1", "a b/c", "a/b/c",
                              "bedrock/claude:v1", "x/down", "x/broken", "x/empty"});
  std::vector<std::string> targets;
  for (const auto& request : gateway.server.requests()) targets.push_back(request.target);
  // Requests run side by side and arrive in no fixed order, so they are sorted before the
  // comparison.
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "/v1/models/bedrock/claude%3Av1/endpoints",
                         "/v1/models/meta/llama-4/endpoints", "/v1/models/x/broken/endpoints",
                         "/v1/models/x/down/endpoints", "/v1/models/x/empty/endpoints"}));

  json::Json saved = read_json_file(folder.path() / "model-speeds.json");
  EXPECT_TRUE(saved.contains("meta/llama-3.3-70b"));
  EXPECT_FALSE(saved.contains("openai/gpt-4.1-nano"));
  EXPECT_FALSE(saved.contains("whisper-1"));
  // A failed request, whether by status 503 or by a broken body, leaves no entry and so is tried
  // again next time. The empty endpoint list is a real answer and is stored as a null speed.
  EXPECT_FALSE(saved.contains("x/down"));
  EXPECT_FALSE(saved.contains("x/broken"));
  EXPECT_TRUE(saved["x/empty"]["speed"].is_null());
  const json::Json& llama = saved["meta/llama-4"];
  EXPECT_TRUE(llama["at"].is_number_integer());
  EXPECT_EQ(llama["speed"]["source"], "vercel-speed");
  // Starts at "source" because the fetchedAt before it holds the clock time of this run.
  EXPECT_EQ(
      json::dump_json(llama["speed"]).substr(json::dump_json(llama["speed"]).find("\"source\"")),
      R"("source":"vercel-speed","latencyMs":420.0})");

  auto facts = cached_model_speeds(*state);
  ASSERT_EQ(facts.size(), 2u);  // meta/llama-4 and bedrock/claude:v1 have figures
  EXPECT_EQ(facts[0].model_id, "meta/llama-4");
  EXPECT_EQ(facts[0].provider_id, "gateway");
  EXPECT_EQ(facts[0].speed->latency_ms, 420);
  EXPECT_EQ(facts[0].speed->tokens_per_second, std::nullopt);

  // Fresh entries are not asked again; failed ones are.
  fetch_model_speeds(*state, {"meta/llama-4", "x/empty", "x/down"});
  // Five requests from the first call plus one for "x/down". The stored null of "x/empty" counts
  // as fresh like any other entry.
  EXPECT_EQ(gateway.server.requests().size(), 6u);
  EXPECT_EQ(gateway.server.requests().back().target, "/v1/models/x/down/endpoints");
}

TEST(ModelSpeedsTest, AtMostSixRequestsRunAtOnce) {
  struct Case {
    int ids;
    int expected;
  };
  // Three ids stay below the limit and must all overlap; ten ids must reach six and go no higher.
  for (Case item : {Case{3, 3}, Case{10, 6}}) {
    TempFolder folder;
    EndpointsGateway gateway;
    gateway.target = item.expected;
    auto state = new_catalog_state(folder.path(), gateway.server.url("/v1/models"));
    std::vector<std::string> ids;
    for (int i = 0; i < item.ids; ++i) ids.push_back("v/m" + std::to_string(i));
    fetch_model_speeds(*state, ids);
    EXPECT_EQ(gateway.most, item.expected);
    // Ids beyond the sixth have to wait their turn and not be dropped: ten ids give ten figures.
    EXPECT_EQ(cached_model_speeds(*state).size(), static_cast<std::size_t>(item.ids));
  }
}

TEST(ModelSpeedsTest, EndpointFiguresAndCacheEntries) {
  auto read = [](std::string_view text) {
    return speed_from_endpoints(json::parse_json(text).value(), "T");
  };
  EXPECT_FALSE(read(R"({"data":{"endpoints":{}}})"));
  // A negative median and a latency that is no object are both unusable, and with no usable
  // endpoint there is no speed at all.
  EXPECT_FALSE(
      read(R"({"data":{"endpoints":[{"latency_last_1h":{"p50":-1}},{"latency_last_1h":5}]}})"));
  // A throughput of 0 is enough to yield a speed record, yet the zero itself is not kept as a
  // figure.
  auto zero = read(R"({"data":{"endpoints":[{"throughput_last_1h":{"p50":0}}]}})");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->latency_ms, std::nullopt);
  EXPECT_EQ(zero->tokens_per_second, std::nullopt);
  // Written with neither figure, it reads back as no speed.
  std::vector<SpeedCacheEntry> cache = {{"a/b", zero, 1000}};
  json::Json saved = speeds_to_json(cache);
  EXPECT_EQ(json::dump_json(saved),
            R"({"a/b":{"at":1000,"speed":{"fetchedAt":"T","source":"vercel-speed"}}})");
  auto loaded = speeds_from_json(saved);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(loaded[0].speed);

  // "c/d" has its time as text and "e/f" has none, so both are dropped. "g/h" sits exactly on the
  // lower end of the date range and is kept, without a speed.
  auto both = speeds_from_json(
      json::parse_json(
          R"({"a/b":{"at":1793220627284.9,"speed":{"latencyMs":350,"tokensPerSecond":80.5,"source":"x","samples":3}},)"
          R"("c/d":{"at":"1"},"e/f":{"speed":null},"g/h":{"at":-8.64e15}})")
          .value());
  ASSERT_EQ(both.size(), 2u);
  // No fetchedAt was stored, so it is derived from "at", with the fraction cut off: 284.9 ms
  // becomes .284.
  EXPECT_EQ(both[0].speed->fetched_at, "2026-10-28T20:50:27.284Z");
  EXPECT_EQ(both[0].speed->source, "vercel-speed");
  EXPECT_EQ(both[0].speed->samples, std::nullopt);
  // The fraction of "at" survives the round trip, while the foreign source and the sample count do
  // not.
  EXPECT_EQ(json::dump_json(speeds_to_json({both[0]})),
            R"({"a/b":{"at":1793220627284.9,"speed":{"fetchedAt":"2026-10-28T20:50:27.284Z",)"
            R"("source":"vercel-speed","latencyMs":350.0,"tokensPerSecond":80.5}}})");
  // The tilde is escaped, unlike in JavaScript's encodeURIComponent, while !'()*-._ pass
  // unchanged.
  EXPECT_EQ(encode_path_segment("a~b c:d!'()*-._"), "a%7Eb%20c%3Ad!'()*-._");
}

}  // namespace
}  // namespace kiv::speech
