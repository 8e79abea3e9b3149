// Goal: under 2 ms for 30 s of audio and under 20 ms for 300 s, everything the
// worker does around the engine for one "run".

#include <sys/mman.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "transcribe_worker/engine_binding.h"
#include "transcribe_worker/io.h"
#include "transcribe_worker/protocol.h"
#include "transcribe_worker/transcription_run.h"

namespace kiv::transcribe {
namespace {

// The model is loaded once, on the first call, and every later call returns the same object, so
// its load cost stays out of the timed loop. A failure on the way ends the process.
LoadedModel& noop_model() {
  static LoadedModel model = [] {
    char path[] = "/tmp/kiv-bench-model-XXXXXX";
    int fd = ::mkstemp(path);
    std::string text = "KIVPS1\nnoop=1\ntext= a few words \n";
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      std::abort();
    ::close(fd);
    // The load needs the path to exist, so the temporary file is unlinked only afterwards, and
    // before the result is checked, so a failed load leaves no file behind.
    auto loaded = load_engine_model(KIV_SPEECH_ENGINE_DIR, path, true);
    ::unlink(path);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
      std::abort();
    }
    return std::move(*loaded);
  }();
  return model;
}

// A "run" request exactly as kiv writes it, in an in-memory file.
int request_file(std::size_t samples) {
  std::vector<float> audio(samples);
  for (std::size_t i = 0; i < samples; ++i)
    audio[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  // The header's newline separates the JSON from the raw floats; its sample count tells the reader
  // how many follow, 4 bytes each, so 3 samples mean 12 bytes.
  std::string bytes =
      "{\"type\":\"run\",\"id\":2,\"language\":\"en\",\"samples\":" + std::to_string(samples) +
      ",\"vocabulary\":[\"Kiv\",\"Anna Berg\"]}\n";
  bytes.append(reinterpret_cast<const char*>(audio.data()), audio.size() * 4);
  int fd = ::memfd_create("run", 0);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    std::abort();
  // The offset now stands at the end, so the caller must rewind before reading; it also owns the
  // descriptor.
  return fd;
}

void BM_RunOverhead(benchmark::State& state) {
  const std::size_t samples = static_cast<std::size_t>(state.range(0)) * kSampleRate;
  LoadedModel& model = noop_model();
  int fd = request_file(samples);
  // Both abort flags share this one atomic, which stays false, so no run is cut short.
  std::atomic<bool> never{false};
  AbortFlags flags{never, never};
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    InputReader input(fd);
    auto line = input.read_line();
    auto request = parse_request_line(*line);
    // A reference into request, which must outlive it.
    const auto& run = std::get<RunRequest>(*request);
    std::vector<float> audio;
    if (!input.read_samples(run.samples, audio)) state.SkipWithError("short block");
    EngineVocabulary vocabulary = build_engine_vocabulary(
        run.vocabulary, model.arch, model.accepts_prompt, model.accepts_phrases);
    auto text = transcribe_chunked(model, audio, run.language, vocabulary, flags);
    std::string reply = format_reply(TextReply{run.id, *text});
    benchmark::DoNotOptimize(reply);
  }
  ::close(fd);
}
// The arguments are seconds of audio, multiplied by kSampleRate above.
BENCHMARK(BM_RunOverhead)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv::transcribe
