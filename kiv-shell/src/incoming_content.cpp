#include "kiv-shell/incoming_content.h"

#include <memory>
#include <mutex>
#include <utility>

namespace kiv::shell {

namespace {

struct ContentRouter {
  std::mutex mutex;
  std::shared_ptr<const ContentHandler> handler;
  std::vector<IncomingContent> waiting;
};

// One per process: outside content has no other way to find the application.
ContentRouter& router() {
  static ContentRouter instance;
  return instance;
}

}  // namespace

void router_register(ContentHandler handler) {
  ContentRouter& r = router();
  auto shared = std::make_shared<const ContentHandler>(std::move(handler));
  std::vector<IncomingContent> waiting;
  {
    std::lock_guard lock(r.mutex);
    r.handler = shared;
    waiting = std::exchange(r.waiting, {});
  }
  // Outside the lock, so the handler may deliver or register itself.
  for (IncomingContent& content : waiting) (*shared)(std::move(content));
}

void router_unregister_content() {
  ContentRouter& r = router();
  std::lock_guard lock(r.mutex);
  r.handler.reset();
}

void router_deliver(IncomingContent content) {
  ContentRouter& r = router();
  std::shared_ptr<const ContentHandler> handler;
  {
    std::lock_guard lock(r.mutex);
    if (!r.handler) {
      r.waiting.push_back(std::move(content));
      return;
    }
    handler = r.handler;
  }
  (*handler)(std::move(content));
}

}  // namespace kiv::shell
