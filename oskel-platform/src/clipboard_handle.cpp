/*
 * Adapts the windowing layer's clipboard to the ClipboardHandle interface. Reads turn a failure
 * into an empty optional, while writes pass the error on to the caller.
 */
#include "oskel-platform/clipboard_handle.h"

#include "base/secret_string.h"

namespace oskel {

// The default for handles that do not override it. The text came by value, so this copy is wiped
// before the refusal.
kiv::Result<void> ClipboardHandle::write_primary(std::string text) {
  kiv::wipe_string(text);
  return kiv::fail(kiv::ErrorKind::unsupported, "no primary selection");
}

namespace {

// Drops the error's kind and message: callers learn only that there is nothing to read.
template <class T>
std::optional<T> value_or_none(kiv::Result<T> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

// A short text is copied out of the result's inline buffer rather than
// handed over, so that buffer is wiped before the result goes.
std::optional<std::string> text_or_none(kiv::Result<std::string> result) {
  if (!result) return std::nullopt;
  std::optional<std::string> text(std::move(*result));
  kiv::wipe_string(*result);
  return text;
}

class SystemClipboardHandle final : public ClipboardHandle {
 public:
  explicit SystemClipboardHandle(std::unique_ptr<kiv::window::SystemClipboard> clipboard)
      : m_clipboard(std::move(clipboard)) {}

  std::optional<std::string> read_text() override { return text_or_none(m_clipboard->read_text()); }
  std::optional<std::string> read_html() override { return text_or_none(m_clipboard->read_html()); }
  // The pixels come from PNG data that decode_png unpacks; when the read fails there is no image.
  std::optional<ClipboardPixels> read_image() override {
    auto png = m_clipboard->read_png();
    if (!png) return std::nullopt;
    return decode_png(*png);
  }
  std::optional<std::vector<std::string>> read_files() override {
    return value_or_none(m_clipboard->read_files());
  }
  kiv::Result<void> write(kiv::window::ClipboardOffer offer) override {
    return m_clipboard->write(std::move(offer));
  }
  kiv::Result<void> clear() override { return m_clipboard->clear(); }
  // Replaces the base class's refusal: the offer carries the text alone and goes to the primary
  // selection.
  kiv::Result<void> write_primary(std::string text) override {
    kiv::window::ClipboardOffer offer;
    offer.text = std::move(text);
    return m_clipboard->write(std::move(offer), kiv::window::Selection::primary);
  }
  std::optional<std::string> read_primary_text() override {
    return text_or_none(m_clipboard->read_text(kiv::window::Selection::primary));
  }

 private:
  std::unique_ptr<kiv::window::SystemClipboard> m_clipboard;
};

}  // namespace

// KIV_TRY returns the error early, so a handle is built only around a clipboard that opened.
kiv::Result<std::unique_ptr<ClipboardHandle>> open_system_clipboard() {
  auto clipboard = KIV_TRY(kiv::window::SystemClipboard::open());
  return std::make_unique<SystemClipboardHandle>(std::move(clipboard));
}

}  // namespace oskel
