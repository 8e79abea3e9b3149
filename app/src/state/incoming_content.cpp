#include "kiv-app/incoming_content.h"

#include "kiv-app/attach_files.h"
#include "kiv-app/capture_commands.h"
#include "kiv-app/main_post.h"

namespace kiv::app {

void on_incoming_content(AppState& state, shell::IncomingContent content,
                         oskel::WindowRequests& requests) {
  if (auto* text = std::get_if<shell::IncomingText>(&content)) {
    core::NewNote note;
    note.body = std::move(text->text);
    add_note(state, std::move(note), requests);
    return;
  }
  auto& files = std::get<shell::IncomingFiles>(content);
  attach_files(state, files.add ? "add" : "list", files.paths, requests);
}

void post_router_message(const std::shared_ptr<oskel::WindowAppHandle>& app,
                         shell::IncomingContent content) {
  post_to_main(app, [content = std::move(content)](AppState& state,
                                                   oskel::WindowRequests& requests) mutable {
    on_incoming_content(state, std::move(content), requests);
  });
}

void route_incoming_content(const std::shared_ptr<oskel::WindowAppHandle>& app) {
  shell::router_register(
      [app](shell::IncomingContent content) { post_router_message(app, std::move(content)); });
}

}  // namespace kiv::app
