#pragma once
// The per-frame trace of a window (JSON lines): the file and its header,
// which tells the reader the viewport and the clock of the run.

#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"

namespace oskel {

class TraceWriter;

// Creates the file (and its missing parent folders), replacing one that
// exists, and writes the header line. An error names the path.
kiv::Result<TraceWriter> open_trace_writer(const std::string& path, const std::string& clock,
                                           float width, float height, double hz, float scale);

class TraceWriter {
 public:
  void write_line(const std::string& line);
  void flush();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  friend kiv::Result<TraceWriter> open_trace_writer(const std::string&, const std::string&, float,
                                                    float, double, float);
  explicit TraceWriter(std::FILE* file) : m_file(file) {}
  std::unique_ptr<std::FILE, Closer> m_file;
};

// The header: "type", "launch", "width", "height", "hz", "scale",
// "platform", "units", "clock" and, for the wall clock only, "timestamp";
// values that are not finite are null.
std::string trace_header_line(const std::string& clock, float width, float height, double hz,
                              float scale);

}  // namespace oskel
