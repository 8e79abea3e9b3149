// A 200 MB package streamed from a loopback update host into the work
// folder, hashed and checked. Goals: memory stays flat (counter
// rss_growth_mb, the peak resident size minus the size before the download;
// the server is a separate process serving a file, so only the download
// counts), and at most 10 progress events reach the state per second
// (counter progress_per_s, not counting the first and the final report of
// each download, which always go through).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include <unistd.h>
#include "kiv-account/update_download.h"
#include "kiv-account/updater.h"

#include "base/child_process.h"
#include "crypto/sha256.h"
#include "test_signer.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

// AddressSanitizer parks freed blocks in a quarantine that would read as
// growth here; without it the resident size shows what the download keeps.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

using namespace kiv::account;

// A status line of /proc/self/status, in kB.
long status_kb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return 0;
}

struct SilentHost : UpdateHost {
  int progress_events = 0;
  void state_changed(const UpdateState& state) override {
    progress_events += std::holds_alternative<state::Downloading>(state);
  }
  bool offer_update(const std::string&, const AccountText&) override { return false; }
  bool offer_install(const std::string&) override { return false; }
  bool prompts_muted() override { return true; }
  bool auto_check_enabled() override { return false; }
  void show_update_alert(const std::string&, const std::string&) override {}
  void notify_installing() override {}
  void host_log(const std::string&) override {}
  void open_update_settings() override {}
};

void BM_StreamA200MegabytePackage(benchmark::State& bench) {
  kiv::testkit::TempFolder home;
  kiv::testkit::ScopedEnv cache("XDG_CACHE_HOME", home.path().c_str());
  kiv::testkit::TempFolder served;
  std::filesystem::path file = served.path() / "v2.4.0" / "kiv_2.4.0_amd64.deb";
  {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    const std::string block(1'000'000, 'k');
    for (int i = 0; i < 200; ++i) out << block;
  }
  auto server =
      kiv::ChildProcess::spawn({.program = "python3",
                                .arguments = {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                              "--directory", served.path().string()},
                                .stdout_mode = kiv::StdioMode::pipe,
                                .stderr_mode = kiv::StdioMode::null});
  // "Serving HTTP on 127.0.0.1 port N (...)"
  std::string banner;
  char c = 0;
  while (server && ::read(server->stdout_pipe().get(), &c, 1) == 1 && c != '\n') banner += c;
  auto port_at = banner.find(" port ");
  if (port_at == std::string::npos) {
    bench.SkipWithError("no loopback server");
    return;
  }
  testing::TestSigner signer;
  UpdateConfig config;
  config.scheme = "http";
  config.host = "127.0.0.1";
  config.port = static_cast<std::uint16_t>(std::stoi(banner.substr(port_at + 6)));
  config.public_key = signer.public_key();
  PackageClaim claim{.kind = InstallKind::linux_x64_deb,
                     .version = "2.4.0",
                     .sha256 = kiv::crypto::to_hex(*kiv::crypto::sha256_file(file)),
                     .size = 200'000'000,
                     .signature = {}};
  claim.signature =
      signer.sign(signed_entry_text(claim.kind, claim.version, claim.sha256, claim.size));
  Release release{.sha256 = claim.sha256,
                  .version = "2.4.0",
                  .url = expected_package_url(config, "2.4.0", InstallKind::linux_x64_deb),
                  .signature = claim.signature,
                  .size = claim.size,
                  .kind = InstallKind::linux_x64_deb};

  SilentHost host;
  Updater updater(config, host);
  long before_kb = status_kb("VmRSS");
  double seconds = 0;
  int runs = 0;
  for (auto _ : bench) {
    ++runs;
    updater.state = state::Downloading{"2.4.0", 0, 0};
    DownloadProgressReporter reporter(updater);
    auto folder = make_update_work_folder();
    auto start = std::chrono::steady_clock::now();
    auto result = download_and_verify(release, *folder / "kiv_2.4.0_amd64.deb", config,
                                      {.progress = [&](auto done, auto total, bool final) {
                                        reporter.on_download_progress(done, total, final);
                                      }});
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) bench.SkipWithError(result.error().message.c_str());
    clear_update_work_folders();
  }
  bench.counters["rss_growth_mb"] = static_cast<double>(status_kb("VmHWM") - before_kb) / 1024.0;
  bench.counters["progress_per_s"] = (host.progress_events - 2 * runs) / seconds;
}
BENCHMARK(BM_StreamA200MegabytePackage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
