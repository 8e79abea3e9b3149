/*
 * Writes a trace as one JSON object per line, with a header line first. open_trace_writer creates
 * the file and writes the header from trace_header_line, so callers just add lines through
 * write_line and call flush when the file must be up to date.
 */
#include "oskel-app/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace oskel {

std::string trace_header_line(const std::string& clock, float width, float height, double hz,
                              float scale) {
  // nlohmann writes NaN and infinities as null, and widened floats with
  // their shortest round-trip form.
  nlohmann::ordered_json header;
  // ordered_json keeps insertion order, so the order of these assignments is the order of keys in
  // the file.
  header["type"] = "header";
  header["launch"] = "oskel";
  header["width"] = static_cast<double>(width);
  header["height"] = static_cast<double>(height);
  header["hz"] = hz;
  header["scale"] = static_cast<double>(scale);
  header["platform"] = "oskel";
  header["units"] = "pt";
  header["clock"] = clock;
  // Present for the "wall" clock alone; other clocks get a header without this key.
  if (clock == "wall") header["timestamp"] = "cpu-submit";
  return header.dump();
}

kiv::Result<TraceWriter> open_trace_writer(const std::string& path, const std::string& clock,
                                           float width, float height, double hz, float scale) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A failure to create the directory is not reported here, because fopen then fails and its error
  // names the path.
  std::error_code ignored;
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return kiv::fail(kiv::ErrorKind::io, path + ": " + std::strerror(errno));
  // Must come before the first write to the stream. With full buffering, lines reach the file when
  // the buffer fills, on flush or on close.
  std::setvbuf(file, nullptr, _IOFBF, 8192);
  TraceWriter writer(file);
  writer.write_line(trace_header_line(clock, width, height, hz, scale));
  return writer;
}

// The line must hold no newline of its own, or one record would become two.
void TraceWriter::write_line(const std::string& line) {
  std::fputs(line.c_str(), m_file.get());
  std::fputc('\n', m_file.get());
}

void TraceWriter::flush() {
  std::fflush(m_file.get());
}

}  // namespace oskel
