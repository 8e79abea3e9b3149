// Markdown: the parser never crashes or runs away, every start event has its
// end with the same tag and range, and every range lies inside the text and
// inside the construct that holds it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "markdown/parse.h"

// Replays the parser's flat event list against a stack of open start events. Each event is checked
// against the text's bounds and the innermost open start; then a start is pushed, and an end must
// match the top before popping it. A failed check aborts, so later steps can rely on earlier ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv::markdown;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Document document = parse(text, Options{.tables = true,
                                                .strikethrough = true,
                                                .task_lists = true,
                                                .math = true,
                                                .wiki_links = true,
                                                .footnotes = true});
  // Points into document.events, which stays unchanged while the stack is in use.
  std::vector<const Event*> open;
  for (const Event& event : document.events) {
    kiv::fuzz::check(event.start <= event.end && event.end <= text.size(),
                     "an event's range lies inside the text");
    if (!open.empty()) {
      kiv::fuzz::check(event.start >= open.back()->start && event.end <= open.back()->end,
                       "an event lies inside the construct that holds it");
    }
    // Pushed after the containment check, so a start is measured against its parent: inside 2..9,
    // a start at 4..12 fails because 12 > 9.
    if (event.kind == EventKind::start) open.push_back(&event);
    if (event.kind != EventKind::end) continue;
    // Must come before back(), which is undefined on an empty vector.
    kiv::fuzz::check(!open.empty(), "an end event has its start");
    kiv::fuzz::check(open.back()->tag == event.tag && open.back()->start == event.start &&
                         open.back()->end == event.end,
                     "an end event matches its start");
    open.pop_back();
  }
  kiv::fuzz::check(open.empty(), "every start event has its end");
  // Definitions are listed apart from the events, so only the text bounds them.
  for (const LinkDefinition& definition : document.definitions)
    kiv::fuzz::check(definition.start <= definition.end && definition.end <= text.size(),
                     "a definition's range lies inside the text");
  return 0;
}
