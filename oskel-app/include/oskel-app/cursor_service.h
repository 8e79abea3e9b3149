#pragma once
// The window's mouse cursor: the pointer code's choice turned into the
// windowing layer's cursor, a named one, the window's invisible one or one
// made from an encoded image. The layer is called only when the effective
// cursor changes; made image cursors stay in a small per-thread cache.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "oskel-platform/exclusive_borrow.h"
#include "oskel/element_records.h"
#include "window/window.h"

namespace oskel {

// An image cursor's key: the encoded bytes (equal by content) and the
// hotspot in points (compared bit for bit).
struct CursorImageKey {
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  float hotspot_x = 0, hotspot_y = 0;
  bool operator==(const CursorImageKey& other) const;
};

struct Cursor {
  CursorKind kind = CursorKind::Default;
  CursorImageKey image;  // for `Image` only
};

// Where cursors go: the OS window, or a test's record.
class CursorTarget {
 public:
  virtual ~CursorTarget() = default;
  virtual void set_named(kiv::window::CursorIcon icon) = 0;
  virtual kiv::Result<void> set_image(const kiv::window::CustomCursor& image) = 0;
  // A request waiting for the loop's idle step is dropped once its window is closed.
  virtual bool window_open() const { return true; }
};

// Holds its window weakly, so a cursor waiting for the idle step never keeps
// a closed window alive.
class WindowCursorTarget final : public CursorTarget {
 public:
  explicit WindowCursorTarget(std::weak_ptr<kiv::window::Window> window)
      : m_window(std::move(window)) {}
  void set_named(kiv::window::CursorIcon icon) override {
    if (auto window = m_window.lock()) window->set_cursor(icon);
  }
  kiv::Result<void> set_image(const kiv::window::CustomCursor& image) override {
    if (auto window = m_window.lock()) return window->set_cursor_image(image);
    return {};
  }
  bool window_open() const override { return !m_window.expired(); }
  bool holds(const kiv::window::Window* window) const { return m_window.lock().get() == window; }

 private:
  std::weak_ptr<kiv::window::Window> m_window;
};

inline constexpr std::uint32_t kCursorImageLimit = 256;
inline constexpr std::size_t kCursorCacheEntries = 32;
inline constexpr std::uint64_t kCursorCacheBytes = 8'388'608;

// Image cursors by (key, scale), least recently used first; a failed image
// is cached too, so it is not tried again while its entry stays.
class CursorImageCache {
 public:
  // The made cursor, the failed marker (an error), or nothing on a miss;
  // a hit becomes the most recently used entry.
  std::optional<kiv::Result<kiv::window::CustomCursor>> take(const CursorImageKey& key,
                                                             float scale);
  // Adds a result as the most recently used entry and evicts the oldest
  // ones beyond 32 entries or 8 MiB (never the one just added).
  void add(CursorImageKey key, float scale, kiv::Result<kiv::window::CustomCursor> made);
  std::size_t size() const { return m_entries.size(); }
  std::uint64_t cost() const { return m_cost; }

 private:
  struct Entry {
    CursorImageKey key;
    float scale = 0;
    kiv::Result<kiv::window::CustomCursor> made;
    std::uint64_t cost = 0;
  };
  std::list<Entry> m_entries;
  std::uint64_t m_cost = 0;
};

// The UI thread's cache, lent to one caller at a time.
ExclusiveBorrow<CursorImageCache> borrow_ui_thread_cursor_cache();

// Image cursors not made yet: they are made in the event loop's idle step,
// so a choice that changes again before then never costs a decode.
struct PendingImageCursor {
  std::shared_ptr<CursorTarget> target;
  CursorImageKey key;
  float scale = 0;
};
using PendingImageCursors = std::vector<PendingImageCursor>;

// The UI thread's waiting requests, lent to one caller at a time.
ExclusiveBorrow<PendingImageCursors> borrow_ui_thread_pending_cursors();

// The idle step's first turn: makes every waiting image cursor (through the
// cache) and puts it on its window; requests of closed windows are dropped.
void apply_pending_image_cursors(CursorImageCache& cache, PendingImageCursors& pending);

// Decodes, checks and scales an image for a cursor at `scale` (images are
// drawn at twice their size in points; a scale that is not finite and
// positive counts as 2).
kiv::Result<kiv::window::CustomCursor> make_cursor_image(const CursorImageKey& key, float scale);

struct WindowCursorState {
  kiv::window::CustomCursor invisible;
  bool has_last = false;
  Cursor last;
  float last_scale = 0;
};

// A fresh state with the window's invisible cursor (one transparent pixel).
WindowCursorState default_cursor_image();

// Applies the pointer code's choice: nothing when it did not change, the
// arrow once when the pointer left the window. An image cursor not in the
// cache waits in `pending` for the idle step; the window keeps its cursor
// until then, and a newer choice for the window drops the wait.
void set_window_cursor(WindowCursorState& state, const std::shared_ptr<CursorTarget>& target,
                       CursorImageCache& cache, PendingImageCursors& pending, const Cursor& cursor,
                       bool pointer_inside, float scale);

}  // namespace oskel
