#pragma once
// Content handed to the running program from outside (files to list or to
// add, or a text), carried to the application by one process-wide router.
// Content that arrives before the application registers waits and is
// delivered, in order, when it does.

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace kiv::shell {

struct IncomingFiles {
  std::vector<std::filesystem::path> paths;
  bool add = false;  // every file goes into the new note, note files too
  bool operator==(const IncomingFiles&) const = default;
};
struct IncomingText {
  std::string text;
  bool operator==(const IncomingText&) const = default;
};
using IncomingContent = std::variant<IncomingFiles, IncomingText>;

// Called on the delivering thread.
using ContentHandler = std::function<void(IncomingContent)>;

// Makes `handler` the receiver (replacing one registered before) and hands
// it the content that waited, in arrival order.
void router_register(ContentHandler handler);
void router_unregister_content();
// To the receiver, or kept until one registers.
void router_deliver(IncomingContent content);

}  // namespace kiv::shell
