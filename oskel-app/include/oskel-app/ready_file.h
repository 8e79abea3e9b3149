#pragma once
// The ready file: with OSKEL_READY_DIR set, the first window shown in the
// process writes {"pid":P,"bundle_id":B,"ready_ms":M,"oskel":"0.0.1"} to
// DIR/B.P (through a temporary file and a rename, so a polling reader never
// sees half a file); the end of the event loop removes it (normal exit
// too, for a process that ends another way). Launch-time tools read it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskel {

// The file's one line, newline included.
std::string ready_file_line(std::uint64_t pid, std::string_view bundle_id, std::uint64_t ready_ms);
// "B.P" with every '/' and '\' of the bundle id replaced by '_'.
std::string ready_file_name(std::string_view bundle_id, std::uint64_t pid);
// The executable's file stem, "oskel-app" without one.
std::string ready_bundle_id(std::string_view executable_path);
// Seconds from process start to now, from /proc/self/stat (start ticks, the
// 20th field after the command name's last ')') and /proc/uptime.
std::optional<double> process_age_seconds(std::string_view stat, std::string_view uptime,
                                          long ticks_per_second);

// Noted once when the windowed event loop starts: the fallback for the ready
// time when /proc cannot tell.
void note_event_loop_start();

// Only the first call in the process does anything; every failure is silent.
void write_ready_file();
// Removes the file when this process wrote it: when the event loop ends,
// and at exit for a process that ends otherwise; a second call does nothing.
void remove_ready_file();

// A launch whose first frame came later than this is reported as slow.
inline constexpr std::uint64_t kSlowLaunchMs = 1000;
// "oskel: slow launch: the first frame came N ms after start" when slow.
std::optional<std::string> launch_time_text(std::uint64_t ms);
// Once per process, after a window's first frame (or when it is overdue):
// the slow-launch line on stderr.
void launch_time_warning();

}  // namespace oskel
