/*
 * Starts the worker with its standard streams redirected and lets a test write requests, read
 * replies line by line and collect the exit status and the log. The constructor spawns the child;
 * send and its two wrappers write to the input pipe, and read_line keeps what it has read beyond
 * one line for the next call. finish closes the input, drains the output and reaps the child, in
 * that order, and error_output is complete only after it. A test that stops early leaves the child
 * to the destructor, which kills it.
 */
#pragma once
// Runs the real kiv-transcribe as a child with piped standard input and
// output; standard error goes to a file the test reads at the end.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/pipe_write.h"
#include "testkit_temp_folder/temp_folder.h"

extern char** environ;

namespace kiv::transcribe::testing {

using testkit::TempFolder;

class WorkerProcess {
 public:
  explicit WorkerProcess(const std::filesystem::path& folder)
      : m_stderr_path(folder / "stderr.txt") {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting the pipe ends meant for the test. With a copy
    // of in[1] open, it would never see the end of its own input. The dup2 actions below make
    // descriptors 0 and 1 without that flag.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, m_stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char program[] = KIV_TRANSCRIBE_PROGRAM;
    char* argv[] = {program, nullptr};
    EXPECT_EQ(posix_spawn(&m_pid, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, the child's exit closes the last writer of the output
    // pipe, and a read on m_output can report the end.
    m_input = in[1];
    m_output = out[0];
  }
  WorkerProcess(const WorkerProcess&) = delete;
  ~WorkerProcess() {
    close_input();
    // finish sets m_pid to -1, so a child already reaped is not signalled again.
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0) ::close(m_output);
  }

  void send(std::string_view bytes) {
    const auto sent = kiv::write_all(m_input, bytes);
    // A fatal assertion returns from send only; the calling test goes on.
    ASSERT_TRUE(sent) << sent.error().message;
  }

  // A run line and its samples in one write, as kiv sends them.
  void send_run(std::uint64_t id, const std::vector<float>& samples,
                const std::string& extra = "") {
    std::string bytes = "{\"type\":\"run\",\"id\":" + std::to_string(id) + extra +
                        ",\"samples\":" + std::to_string(samples.size()) + "}\n";
    // The samples follow the line feed as raw 4-byte floats in the machine's own byte order; the
    // line gives their number, not their bytes.
    bytes.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    send(bytes);
  }

  void send_load(std::uint64_t id, const std::string& lib, const std::string& path,
                 bool cpu = false) {
    // Both texts go into the JSON as they are, so escapes must already be written out by the
    // caller.
    send("{\"type\":\"load\",\"id\":" + std::to_string(id) + ",\"lib\":\"" + lib +
         "\",\"path\":\"" + path + "\",\"cpu\":" + (cpu ? "true" : "false") + "}\n");
  }

  // The next reply line without its line feed; "" at the end of the stream.
  std::string read_line(std::chrono::seconds limit = std::chrono::seconds(60)) {
    // One deadline covers the whole call, so output that trickles in without a line feed does not
    // extend the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Looks at kept bytes first, because one read may have brought several lines.
      if (auto nl = m_pending.find('\n'); nl != std::string::npos) {
        std::string line = m_pending.substr(0, nl);
        m_pending.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd pfd{m_output, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no reply in time; pending: " << m_pending;
        return "";
      }
      char buffer[4096];
      ssize_t n = ::read(m_output, buffer, sizeof buffer);
      if (n <= 0) {
        // Hands over an unfinished last line once; later calls then return "".
        std::string rest = std::exchange(m_pending, "");
        return rest;
      }
      m_pending.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void close_output() {
    if (m_output >= 0) ::close(m_output);
    m_output = -1;
  }

  void close_input() {
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
  }

  // Closes standard input, collects every remaining reply and the exit status.
  int finish(std::string* rest_of_output = nullptr) {
    // The worker runs until its input ends, so reading to the end before closing it would block.
    close_input();
    std::string rest = std::exchange(m_pending, "");
    char buffer[4096];
    for (ssize_t n; m_output >= 0 && (n = ::read(m_output, buffer, sizeof buffer)) > 0;)
      rest.append(buffer, static_cast<std::size_t>(n));
    if (rest_of_output) *rest_of_output = rest;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child ended by a signal gives 128 plus its number, such as 137 for SIGKILL, and so cannot
    // pass for status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string error_output() const {
    std::ifstream in(m_stderr_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path m_stderr_path;
  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  std::string m_pending;
};

}  // namespace kiv::transcribe::testing
