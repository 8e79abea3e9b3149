// Closing interactions into their rollup and sending them as OTLP spans to
// a collector on the loopback interface.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "json/json.h"
#include "oskel-tooling/interaction_attribution.h"
#include "oskel-tooling/interaction_rollup.h"
#include "oskel-tooling/otlp_export.h"
#include "oskel-tooling/otlp_spans.h"
#include "testkit/http_server.h"
#include "testkit_scoped_env/scoped_env.h"

namespace oskel {
namespace {

using kiv::json::Json;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// A fixed instant rather than the clock's current time, so each offset in these tests gives the
// same span times on each run. The span tests tie it to a wall time: with TimeAnchor{kT0, 5} this
// instant is written as 5 nanoseconds.
const MonoInstant kT0 = MonoInstant{} + std::chrono::hours(1);

// Takes fractions of a millisecond. The cast cuts toward zero to the clock's tick, so with
// nanosecond ticks 16.666666666666668 becomes 16.666666 ms.
MonoInstant at_ms(double ms) {
  return kT0 + std::chrono::duration_cast<MonoInstant::duration>(
                   std::chrono::duration<double, std::milli>(ms));
}

// Passed by address as the last argument of finish_interaction_rollup, where it answers for the
// load of the machine. With false, missing CPU time and samples end in cpu rather than
// scheduler_wait.
bool never_loaded() {
  return false;
}

// The static is built on first use and lives until the process ends, so whatever intern returned
// stays tied to a living table, whichever test made the record or row.
ReportNameTable& names() {
  static ReportNameTable table;
  return table;
}

// Times are milliseconds after kT0. CPU time, sampling and commit bits stay unset, and a test that
// needs them adds them afterwards. Route, control and action are the same each time, so all
// records closed into one holder share a single rollup row.
InteractionRecord record(double input_ms, double work_start_ms, double update_end_ms) {
  InteractionRecord r;
  r.input_at = at_ms(input_ms);
  r.work_started_at = at_ms(work_start_ms);
  r.update_ended_at = at_ms(update_end_ms);
  r.route = names().intern("notes");
  r.control = names().intern("list/row*");
  r.action = "press";
  return r;
}

TEST(InteractionRollup, SlowBoundaryAndThreshold) {
  // Blanks around the number are accepted. The texts below, among them zero, negative, hexadecimal
  // and non-finite ones, fall back to the default instead of giving an error.
  EXPECT_EQ(parse_slow_threshold(" 33 "), 33.0);
  for (const char* bad : {"0", "-5", "fast", "NaN", "", "0x10", "inf"})
    EXPECT_EQ(parse_slow_threshold(bad), 1000.0 / 60.0) << bad;
  // The literal is the double that 1000.0 / 60.0 yields, so an exact comparison holds.
  EXPECT_EQ(parse_slow_threshold(std::nullopt), 16.666666666666668);

  // The default threshold: exactly 1000/60 is not slow, 16.7 is.
  for (auto [total, slow] : {std::pair{16.666666666666668, false}, std::pair{16.7, true}}) {
    // A new holder each round keeps the counts and the report limit of the first close out of the
    // second.
    InteractionHolder holder;
    holder.record = record(0, 0, 0);
    // The third argument is the time of presentation, and the total runs from the input to it.
    // Where it is nullopt, as in the tests below, the total ends with the work.
    auto closed = finish_interaction_rollup(holder, at_ms(0), at_ms(total), &never_loaded);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->cause != InteractionCause::none, slow) << total;
    EXPECT_EQ(closed->report, slow);
    // Closing takes the record out of the holder, so a further close needs a new record first.
    EXPECT_FALSE(holder.record);
  }
}

TEST(InteractionRollup, CauseOrder) {
  // The sampling kind stays at its default of 0, which means the samples say nothing about the
  // share of time spent running.
  auto sampled = [](std::uint32_t samples, std::uint32_t waiting) {
    ThreadSampling s;
    s.samples = samples;
    s.samples_waiting = waiting;
    return s;
  };
  const ThreadSampling waiting = sampled(10, 6), one = sampled(1, 0), three = sampled(3, 0);
  using enum InteractionCause;
  const double t = 16.666666666666668;
  // 5 is below the threshold t, so the work alone does not explain the slowness and the time went
  // into the queue. The cases below use 40, which is above t, and leave the choice to CPU time,
  // samples and load.
  EXPECT_EQ(interaction_cause(5, t, std::nullopt, std::nullopt, false), queued);
  // 30 of 40 ms on the CPU is three quarters, enough for cpu.
  EXPECT_EQ(interaction_cause(40, t, 30.0, std::nullopt, false), cpu);
  // 10 of 40 ms is only a quarter, which rules cpu out. Now the samples decide, and 6 of 10
  // waiting means blocked.
  EXPECT_EQ(interaction_cause(40, t, 10.0, waiting, false), blocked);
  EXPECT_EQ(interaction_cause(40, t, 10.0, one, false), blocked);
  // Three samples with none waiting show a thread that wanted to run. The single sample above is
  // too little for that and leaves blocked.
  EXPECT_EQ(interaction_cause(40, t, 10.0, three, false), scheduler_wait);
  EXPECT_EQ(interaction_cause(40, t, 10.0, std::nullopt, true), scheduler_wait);
  // With no CPU time, no samples and no load, cpu is the fallback. Load alone turns it into
  // scheduler_wait on the next line.
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, std::nullopt, false), cpu);
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, std::nullopt, true), scheduler_wait);
  // Without CPU time, samples that know the running share decide.
  auto running = [&](double fraction, std::uint32_t samples) {
    ThreadSampling s = sampled(samples, 0);
    // Without a kind other than 0 the fraction would be ignored, as the last expectation shows.
    s.sampling_kind = 1;
    s.on_cpu_fraction = fraction;
    return s;
  };
  // Half the time running is enough for cpu, a fifth is not. Below that, one sample gives blocked,
  // while three samples or a loaded machine give scheduler_wait.
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, running(0.5, 1), false), cpu);
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, running(0.2, 1), false), blocked);
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, running(0.2, 3), false), scheduler_wait);
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, running(0.2, 1), true), scheduler_wait);
  EXPECT_EQ(interaction_cause(40, t, std::nullopt, sampled(3, 0), false), cpu);  // kind 0
}

bool always_loaded() {
  return true;
}

TEST(InteractionRollup, ASchedulerWaitIsCountedApartFromTheSlowOnes) {
  InteractionHolder holder;
  // No CPU time and no samples are set, so the load answer alone makes this 40 ms interaction a
  // scheduler_wait.
  holder.record = record(0, 0, 40);
  const auto waited = finish_interaction_rollup(holder, at_ms(40), std::nullopt, &always_loaded);
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->cause, InteractionCause::scheduler_wait);
  EXPECT_TRUE(waited->report);
  holder.record = record(100, 100, 140);
  // 30 of 40 ms on the CPU outweighs the load answer, which is still true here.
  holder.record->cpu_ms = 30;
  EXPECT_EQ(finish_interaction_rollup(holder, at_ms(140), std::nullopt, &always_loaded)->cause,
            InteractionCause::cpu);
  ASSERT_EQ(holder.rollup.rows.size(), 1u);
  const RollupEntry& row = holder.rollup.rows[0].second;
  EXPECT_EQ(row.count, 2u);
  // The two counters exclude each other: a scheduler wait is reported but does not raise slow. The
  // count, the maximum and the histogram take in both interactions.
  EXPECT_EQ(row.slow, 1u);
  EXPECT_EQ(row.scheduler_wait, 1u);
  EXPECT_EQ(row.max_ms, 40);
  EXPECT_EQ(row.histogram[latency_bucket(40)], 2u);
  EXPECT_EQ(holder.slow_keys.size(), 1u);
}

TEST(InteractionRollup, HistogramBuckets) {
  // A bucket includes its upper edge: 0.1 is still in bucket 0 and 0.1001 is in bucket 1. Widths
  // grow with the latency, as 17 steps lead from 0.1 to 1 and 46 more reach 1000.
  EXPECT_EQ(latency_bucket(0.1), 0u);
  EXPECT_EQ(latency_bucket(0.1001), 1u);
  EXPECT_EQ(latency_bucket(0.12), 2u);
  EXPECT_EQ(latency_bucket(1), 17u);
  EXPECT_EQ(latency_bucket(1000), 63u);
}

TEST(InteractionRollup, AtMostTenSlowReportsASecondAllCounted) {
  InteractionHolder holder;
  int reported = 0;
  for (int i = 0; i < 12; ++i) {
    // Each interaction takes 40 ms, well over the threshold, and the twelve close between 40 and
    // 590 ms, all inside one second.
    holder.record = record(i * 50, i * 50, i * 50 + 40);
    auto closed =
        finish_interaction_rollup(holder, at_ms(i * 50 + 40), std::nullopt, &never_loaded);
    ASSERT_TRUE(closed);
    reported += closed->report;
  }
  EXPECT_EQ(reported, 10);
  // Closes at 1140 ms, more than a second after the first report at 40 ms, so there is room for
  // another.
  holder.record = record(1100, 1100, 1140);
  EXPECT_TRUE(finish_interaction_rollup(holder, at_ms(1140), std::nullopt, &never_loaded)->report);
  ASSERT_EQ(holder.rollup.rows.size(), 1u);
  const RollupEntry& row = holder.rollup.rows[0].second;
  // Twelve from the loop and one after it: the limit holds back reports, not counts.
  EXPECT_EQ(row.count, 13u);
  EXPECT_EQ(row.slow, 13u);
  // The window starts at the first interaction's input, not at its close 40 ms later.
  EXPECT_EQ(holder.rollup.window_start, at_ms(0));
  // No update end yet: nothing closes and the record stays.
  holder.record = record(2000, 2000, 0);
  // The helper fills in an update end, so it has to be taken away again to get an interaction
  // still in progress.
  holder.record->update_ended_at.reset();
  EXPECT_FALSE(finish_interaction_rollup(holder, at_ms(2100), std::nullopt, &never_loaded));
  EXPECT_TRUE(holder.record);
}

TEST(RollupPercentiles, CappedAtTheMaximum) {
  // Builds a row the way closing does. The count, the buckets and the maximum must agree, because
  // a percentile is read from all three.
  auto row_of = [](std::vector<std::pair<double, int>> groups) {
    RollupEntry row;
    for (auto [ms, n] : groups) {
      row.count += n;
      row.histogram[latency_bucket(ms)] += n;
      row.max_ms = std::max(row.max_ms, ms);
    }
    return row;
  };
  const RollupEntry single = row_of({{5, 1}});
  // A bucket only knows its upper edge, which can lie above the one value in it. The cap at max_ms
  // brings the answer back to 5.
  EXPECT_EQ(rollup_percentile(single, 0.5), 5);
  EXPECT_EQ(rollup_percentile(single, 0.98), 5);
  const RollupEntry split = row_of({{0.05, 50}, {10, 50}});
  // The 50th of 100 values is still in bucket 0, so the answer is that bucket's upper edge of 0.1
  // and not the recorded 0.05. The 98th lies in the bucket of 10 and is capped there.
  EXPECT_NEAR(rollup_percentile(split, 0.5), 0.1, 1e-12);
  EXPECT_EQ(rollup_percentile(split, 0.98), 10);
  const RollupEntry even = row_of({{1, 100}});
  EXPECT_EQ(rollup_percentile(even, 0.5), 1);
  EXPECT_EQ(rollup_percentile(even, 0.98), 1);
}

// Each row is a span of its own trace over the rollup's window, its
// attributes in a fixed order, the milliseconds to three decimals.
TEST(RollupSpans, OneSpanPerRowWithItsCountsAndPercentiles) {
  RollupEntry row;
  row.route = names().intern("notes");
  row.control = names().intern("list/row*");
  row.action = "press";
  row.count = 3;
  row.slow = 2;
  row.scheduler_wait = 1;
  row.max_ms = 42.12345;
  // All three values share the maximum's bucket, so both percentiles are capped at 42.12345 and
  // written as 42.123.
  row.histogram[latency_bucket(42.12345)] = 3;
  const RollupReport report{{row, row}, at_ms(0), at_ms(1000)};
  std::uint64_t next = 0;
  // The counter stands in for the id source and shows the order of draws: two for the trace id,
  // then one for the span id. The first span uses 1 to 3, so the second trace starts at 4.
  const auto spans = rollup_spans(report, TimeAnchor{kT0, 5}, [&] { return ++next; });
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0]["name"], "ui.rollup");
  EXPECT_EQ(spans[0]["traceId"], "00000000000000010000000000000002");
  EXPECT_EQ(spans[1]["traceId"], "00000000000000040000000000000005");
  EXPECT_EQ(spans[0]["startTimeUnixNano"], "5");
  // 1000 ms are 1000000000 ns, plus the anchor's 5.
  EXPECT_EQ(spans[0]["endTimeUnixNano"], "1000000005");
  EXPECT_FALSE(spans[0].contains("parentSpanId"));
  std::vector<std::string> keys;
  for (const Json& a : spans[0]["attributes"]) keys.push_back(a["key"]);
  EXPECT_EQ(keys, (std::vector<std::string>{"oskel.route", "oskel.control", "oskel.action",
                                            "oskel.count", "oskel.slow", "oskel.scheduler_wait",
                                            "oskel.p50_ms", "oskel.p98_ms", "oskel.max_ms"}));
  // Positions follow the key order checked above: 3 is the count, 6 the median, 8 the maximum.
  // OTLP's JSON form writes 64-bit integers as strings, hence "3", while doubles stay numbers.
  EXPECT_EQ(spans[0]["attributes"][3]["value"], Json({{"intValue", "3"}}));
  EXPECT_EQ(spans[0]["attributes"][6]["value"], Json({{"doubleValue", 42.123}}));
  EXPECT_EQ(spans[0]["attributes"][8]["value"], Json({{"doubleValue", 42.123}}));
}

// The sampler's findings follow the interaction's own attributes: the three
// hottest frames of however many, each over the sample count, and the stack
// one frame a line.
TEST(InteractionSpans, SamplingAttributesComeLastAndKeepThreeHotFrames) {
  InteractionReport report;
  report.closed.record = record(0, 1, 2);
  report.closed.work_ended_at = at_ms(3);
  report.closed.presented_at = at_ms(4);
  report.closed.cause = InteractionCause::queued;
  ThreadSampling sampling;
  sampling.samples = 20;
  sampling.samples_waiting = 4;
  sampling.hot = {{"layout", 7}, {"shape", 5}, {"paint", 3}, {"commit", 2}, {"view", 1}};
  sampling.stack = {"main", "frame", "layout"};
  report.closed.record.sampling = sampling;
  std::uint64_t next = 0;
  const auto spans = interaction_spans(report, TimeAnchor{kT0, 0}, [&] { return ++next; });
  ASSERT_FALSE(spans.empty());
  std::vector<std::pair<std::string, Json>> attributes;
  // Pairs in a vector keep the order in which the attributes were written, which a map would lose.
  for (const Json& a : spans[0]["attributes"]) attributes.emplace_back(a["key"], a["value"]);
  // Stops the test when there are fewer than seven, since end() - 7 would then point before the
  // beginning.
  ASSERT_GE(attributes.size(), 7u);
  const std::vector<std::pair<std::string, Json>> tail(attributes.end() - 7, attributes.end());
  const std::vector<std::pair<std::string, Json>> expected = {
      {"oskel.cause", {{"stringValue", "queued"}}},
      {"oskel.samples", {{"intValue", "20"}}},
      {"oskel.samples_waiting", {{"intValue", "4"}}},
      {"oskel.hot.0", {{"stringValue", "layout (7/20)"}}},
      {"oskel.hot.1", {{"stringValue", "shape (5/20)"}}},
      {"oskel.hot.2", {{"stringValue", "paint (3/20)"}}},
      {"oskel.stack", {{"stringValue", "main\nframe\nlayout"}}},
  };
  EXPECT_EQ(tail, expected);
  // This record's commit bits were left at their default, and the attribute is then left out
  // rather than sent empty.
  for (const auto& [key, value] : attributes) EXPECT_NE(key, "oskel.commit_why");
}

TEST(InteractionSpans, PhasesAttributesAndIds) {
  InteractionReport report;
  // Queue wait runs from 0 to 2 ms, the update from 2 to 12 and the wait for presentation from 12
  // to 20.
  report.closed.record = record(0, 2, 12);
  // Bits 0 and 2 are set, which come out as "poll,layout".
  report.closed.record.commit_why.bits = 0b101;
  report.closed.record.cpu_ms = 7.12345;
  report.closed.update_ended_at = at_ms(12);
  report.closed.work_ended_at = at_ms(12);  // no encode phase
  report.closed.presented_at = at_ms(20);
  report.closed.cause = InteractionCause::cpu;
  report.rebuilt = {{names().intern("list/row*"), 12}};
  report.nodes = 40;
  std::uint64_t next = 0;
  const auto spans = interaction_spans(report, TimeAnchor{kT0, 1000}, [&] { return ++next; });
  // The interaction itself and three phases. An encode phase would need the work to end after the
  // update.
  ASSERT_EQ(spans.size(), 4u);
  EXPECT_EQ(spans[0]["name"], "ui.interaction");
  EXPECT_EQ(spans[0]["traceId"], "00000000000000010000000000000002");
  EXPECT_EQ(spans[0]["spanId"], "0000000000000003");
  EXPECT_EQ(spans[0]["startTimeUnixNano"], "1000");
  // 20 ms are 20000000 ns, plus the anchor's 1000.
  EXPECT_EQ(spans[0]["endTimeUnixNano"], "20001000");
  EXPECT_FALSE(spans[0].contains("parentSpanId"));
  std::map<std::string, Json> attributes;
  for (const Json& a : spans[0]["attributes"]) attributes[a["key"]] = a["value"];
  EXPECT_EQ(attributes["oskel.signature"], Json({{"stringValue", "notes list/row* press"}}));
  EXPECT_EQ(attributes["oskel.commit_why"], Json({{"stringValue", "poll,layout"}}));
  EXPECT_EQ(attributes["oskel.rebuilt.0"], Json({{"stringValue", "list/row* (12)"}}));
  EXPECT_EQ(attributes["oskel.nodes"], Json({{"intValue", "40"}}));
  EXPECT_EQ(attributes["oskel.cpu_ms"], Json({{"doubleValue", 7.123}}));
  EXPECT_EQ(attributes["oskel.cause"], Json({{"stringValue", "cpu"}}));
  EXPECT_EQ(spans[1]["name"], "queue_wait");
  EXPECT_EQ(spans[2]["name"], "update");
  EXPECT_EQ(spans[2]["parentSpanId"], "0000000000000003");
  EXPECT_EQ(spans[2]["attributes"],
            Json::parse(R"([{"key":"oskel.handler_ms","value":{"doubleValue":0.0}}])"));
  EXPECT_EQ(spans[3]["name"], "present_wait");
  // Real ids keep their leading zeros and are never zero.
  for (const Json& span : interaction_spans(report, TimeAnchor{kT0, 0}, next_span_id)) {
    EXPECT_EQ(span["traceId"].get<std::string>().size(), 32u);
    EXPECT_EQ(span["spanId"].get<std::string>().size(), 16u);
    EXPECT_NE(span["spanId"], "0000000000000000");
  }
}

TEST(InteractionExport, ABurstBecomesOneRequestToTheLoopbackCollector) {
  kiv::testkit::HttpServer collector(
      [](const kiv::testkit::RecordedRequest&) { return kiv::testkit::ScriptedReply{}; });
  {
    // The exporter lives only in this block, so it is gone before the requests are read, and the
    // collector outlives it.
    InteractionExporter exporter({"127.0.0.1", collector.port()},
                                 export_resource("kiv-test", 4242));
    // Only a flush: nothing is posted, the flush is answered.
    EXPECT_TRUE(exporter.flush(std::chrono::seconds(5)));
    InteractionReport report;
    report.closed.record = record(0, 1, 30);
    report.closed.update_ended_at = at_ms(30);
    report.closed.work_ended_at = at_ms(31);
    report.closed.presented_at = at_ms(40);
    report.closed.cause = InteractionCause::queued;
    exporter.send(report);
    // Designated initialisers must follow the order of the members' declaration, which is why the
    // maximum and the histogram come before the counts.
    RollupEntry row{.route = names().intern("notes"),
                    .control = names().intern("list/row*"),
                    .action = "press",
                    .max_ms = 5,
                    .histogram = {},
                    .count = 1,
                    .slow = 0,
                    .scheduler_wait = 0};
    row.histogram[latency_bucket(5)] = 1;
    exporter.send(RollupReport{{row}, at_ms(0), at_ms(60000)});
    // Waits until both messages are dealt with. Without it they could still be queued when the
    // requests are counted.
    EXPECT_TRUE(exporter.flush(std::chrono::seconds(5)));
  }
  const auto requests = collector.requests();
  // One request for two sends, which also shows that the first, empty flush posted nothing.
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/traces");
  EXPECT_EQ(request.header("connection"), "close");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.header("host"), "127.0.0.1:" + std::to_string(collector.port()));
  auto body = kiv::json::parse_json(request.body);
  ASSERT_TRUE(body);
  const Json& resource_spans = (*body)["resourceSpans"][0];
  EXPECT_EQ(resource_spans["resource"]["attributes"][1],
            Json::parse(R"({"key":"process.pid","value":{"intValue":"4242"}})"));
  const Json& scope = resource_spans["scopeSpans"][0];
  EXPECT_EQ(scope["scope"]["name"], "oskel.interaction");
  std::vector<std::string> span_names;
  for (const Json& span : scope["spans"]) span_names.push_back(span["name"]);
  // Messages keep the order they were sent in. Encode is present here because the work ended at 31
  // ms, one after the update.
  EXPECT_EQ(span_names, (std::vector<std::string>{"ui.interaction", "queue_wait", "update",
                                                  "encode", "present_wait", "ui.rollup"}));
}

TEST(InteractionExport, TheServiceIsNamedByItsVariableOrTheProgram) {
  {
    kiv::testkit::ScopedEnv name("OTEL_SERVICE_NAME", " notes ");
    EXPECT_EQ(export_service_name(), " notes ");  // sent as given
  }
  // Only blanks name nothing: the test program's own name stands in.
  kiv::testkit::ScopedEnv blank("OTEL_SERVICE_NAME", " \t ");
  // The fallback is the name of the test executable, so this line must change along with it.
  EXPECT_EQ(export_service_name(), "oskel_tooling_tests");
}

TEST(InteractionExport, AClosedPortLosesTheCycleQuietly) {
  // A port nobody listens on: bind one, then close it.
  std::uint16_t port;
  {
    kiv::testkit::HttpServer gone([](const auto&) { return kiv::testkit::ScriptedReply{}; });
    port = gone.port();
  }
  EXPECT_FALSE(post_traces({"127.0.0.1", port}, "{}"));
  InteractionExporter exporter({"127.0.0.1", port}, export_resource("kiv-test", 1));
  exporter.send(RollupReport{});
  // True means the queue was worked through, not that a collector received anything.
  EXPECT_TRUE(exporter.flush(std::chrono::seconds(5)));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// root ─ list ─ four unkeyed rows; root ─ side ─ one unkeyed child.
NodeList attribution_tree() {
  NodeList nodes(8);
  // A node without a key can't be named in a report, so its count goes to the nearest ancestor
  // that has one.
  auto set = [&](std::size_t i, std::string path, std::optional<std::string> key,
                 std::optional<uint32_t> parent) {
    nodes[i].path = std::move(path);
    nodes[i].key = std::move(key);
    nodes[i].parent = parent;
  };
  set(0, "root", "root", std::nullopt);
  set(1, "root/list", "list", 0);
  for (std::size_t i = 2; i < 6; ++i) set(i, "root/list/#" + std::to_string(i), std::nullopt, 1);
  set(6, "root/side", "side", 0);
  set(7, "root/side/#0", std::nullopt, 6);
  return nodes;
}

TEST(InteractionAttribution, NamesTheKeyedElementsThatExplainTheRebuild) {
  const NodeList nodes = attribution_tree();
  // The side panel was reused; a span past the end marks nothing.
  using Result = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
  // Each pair is a first node and a length: {6, 2} reuses nodes 6 and 7, and a length of 0 reuses
  // nothing. That leaves 0 to 5 rebuilt, 6 under root and 5 of them under list. A parent is
  // dropped once a child holds nine tenths of its count, and 5 is below 5.4, so root stays.
  EXPECT_EQ(rebuilt_attribution(nodes, {{6, 2}, {40, 3}, {0, 0}}), (Result{{0, 6}, {1, 5}}));
  // Everything rebuilt: root holds 8, list 5 (5 < 7.2 keeps root in).
  EXPECT_EQ(rebuilt_attribution(nodes, {}), (Result{{0, 8}, {1, 5}, {6, 2}}));
  // Only the rows rebuilt: the list explains all of root's count.
  EXPECT_EQ(rebuilt_attribution(nodes, {{0, 2}, {6, 5}}), (Result{{1, 4}}));
}

TEST(InteractionAttribution, AReportGoesBeforeTheRollupThatFollowsIt) {
  const NodeList nodes = attribution_tree();
  ReportNameTable table;
  std::vector<ExportMessage> sent;
  const ExportSink sink = [&](ExportMessage m) { sent.push_back(std::move(m)); };
  RollupTable rollup;
  rollup.window_start = at_ms(0);
  rollup.rows.push_back({1, RollupEntry{}});
  // The index maps a row's key to its position in rows, so the two must be filled together.
  rollup.index[1] = 0;
  ReuseSpans spans{{6, 2}, {40, 3}};

  ClosedInteraction quiet;  // not to be reported
  export_interaction(quiet, nodes, spans, table, rollup, at_ms(1000), sink);
  EXPECT_TRUE(sent.empty());
  // The spans are emptied even without a report, so those of one interaction can't leak into the
  // next. They are therefore filled again below.
  EXPECT_TRUE(spans.empty());

  spans = {{6, 2}, {40, 3}};
  ClosedInteraction loud;
  loud.report = true;
  // 61 s after the window's start the rollup is due as well. At 1 s, above, it was not.
  export_interaction(loud, nodes, spans, table, rollup, at_ms(61000), sink);
  ASSERT_EQ(sent.size(), 2u);
  const auto& report = std::get<InteractionReport>(sent[0]);
  EXPECT_EQ(report.nodes, 8u);
  // The lengths are simply added, 2 + 3, although the span at 40 lies outside the tree. The
  // rebuilt counts ignore it and give root 8 - 2 = 6.
  EXPECT_EQ(report.reused_nodes, 5u);
  EXPECT_EQ(report.closed.cause, InteractionCause::queued);
  ASSERT_EQ(report.rebuilt.size(), 2u);
  EXPECT_EQ(report.rebuilt[0].second, 6u);
  const auto& rows = std::get<RollupReport>(sent[1]);
  EXPECT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.end, at_ms(61000));
  // Sending the rollup closes its window and leaves no start behind.
  EXPECT_FALSE(rollup.window_start);
  // An empty table never flushes.
  flush_interaction_rollup(rollup, true, at_ms(70000), sink);
  EXPECT_EQ(sent.size(), 2u);
}

}  // namespace
}  // namespace oskel
