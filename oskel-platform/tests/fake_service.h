#pragma once
// A stand-in desktop service (a script in tests/data) on the test's bus,
// spoken to line by line through its standard input and output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/child_process.h"

namespace oskel::test {

class FakeService {
 public:
  // Returns once the script printed "ready".
  FakeService(const std::string& script, const std::string& mode) {
    kiv::SpawnOptions options{"/usr/bin/python3",
                              {std::string(KIV_TEST_DATA) + "/" + script, mode}};
    options.stdin_mode = kiv::StdioMode::pipe;
    auto child = kiv::ChildProcess::spawn(options);
    EXPECT_TRUE(child) << child.error().message;
    if (!child) return;
    m_child.emplace(std::move(*child));
    EXPECT_EQ(line(), "ready");
  }
  ~FakeService() { stop(); }

  void stop() {
    if (m_child) m_child->kill_and_wait();
    m_child.reset();
  }
  // The script's next line of output (blocking).
  std::string line() {
    std::string text;
    char c;
    while (m_child && read(m_child->stdout_pipe().get(), &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  void send(const std::string& text) {
    const std::string line = text + "\n";
    ASSERT_EQ(write(m_child->stdin_pipe().get(), line.data(), line.size()), ssize_t(line.size()));
  }

 private:
  std::optional<kiv::ChildProcess> m_child;
};

}  // namespace oskel::test
