#pragma once
// The source side of an XDND drag, on a connection of its own, stepped by
// the test one message at a time: the file drags of other programs, offered
// to a real window (the framework's own, or a whole program's).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace kiv::testkit {

class DragSource {
 public:
  // Offers `uri_list` (the text/uri-list body) from an input-only window on
  // `display` (":N"; empty: the display in DISPLAY). `error()` says why it
  // could not connect.
  explicit DragSource(std::string uri_list, const std::string& display = "");
  ~DragSource();
  DragSource(const DragSource&) = delete;
  DragSource& operator=(const DragSource&) = delete;

  const std::string& error() const { return m_error; }

  // Takes the drag selection and enters `target` offering the one `type`.
  void enter(uint32_t target, const char* type);
  // Where the pointer is, in root coordinates.
  void position(uint32_t target, int root_x, int root_y);
  void drop(uint32_t target);
  void leave(uint32_t target);

  // Answers the target's requests for the data and notes its replies.
  void pump();

  // Whether the target said it would take the drag, and, after a drop,
  // whether it did.
  std::optional<bool> status;
  std::optional<bool> finished;

 private:
  uint32_t atom(const char* name);
  void send(uint32_t target, const char* type, std::array<uint32_t, 5> data);
  // Hands the file list to a window that asked for it as text/uri-list.
  void answer(uint32_t requestor, uint32_t selection, uint32_t target, uint32_t property,
              uint32_t time);

  std::string m_uri_list;
  std::string m_error;
  xcb_connection_t* m_connection = nullptr;
  uint32_t m_window = 0;
};

}  // namespace kiv::testkit
