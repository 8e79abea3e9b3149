#pragma once
// The preview panel: the images of one note, one at a time, with a strip of
// thumbnails when there are several. Images are decoded off the UI thread
// (the shown one to at most 2560 pixels on its longer side, thumbnails to
// 80 on their shorter side) and posted back; a counter drops a result that
// arrives after the user paged on or closed the panel. The window and the
// rest of the program are reached through `PreviewHost`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "kiv-i18n/ui_language.h"
#include "oskel-image/image_cache.h"
#include "oskel-image/image_levels.h"
#include "oskel-render/pixels.h"

namespace kiv::panels {

inline constexpr std::uint32_t kPreviewLimit = 2560;
inline constexpr std::uint32_t kThumbLimit = 80;

enum class FitMode : std::uint8_t {
  fit,   // the longer side is limited
  fill,  // the shorter side is limited
};

// Reads an image file by its content (PNG, JPEG, WebP), upright, reduced
// by area averaging when larger than `limit`; never enlarged.
Result<oskel::RgbaImage> decode_image_file(const std::filesystem::path& path, FitMode mode,
                                           std::uint32_t limit);
// The size `decode_image_file` reduces a w × h image to.
std::pair<std::uint32_t, std::uint32_t> reduced_size(std::uint32_t w, std::uint32_t h, FitMode mode,
                                                     std::uint32_t limit);
// Area-averaging reduction of straight-alpha RGBA to `width` × `height`.
oskel::RgbaImage box_reduce(const oskel::RgbaImage& image, std::uint32_t width,
                            std::uint32_t height);

struct PreviewState;

// A load job; runs off the UI thread.
struct PreviewJob {
  std::filesystem::path path;
  std::uint64_t generation = 0;
  // Every path when the thumbnails are to be decoded too, else empty.
  std::vector<std::filesystem::path> thumbs;
  std::uint64_t list_generation = 0;
};

class PreviewHost {
 public:
  virtual ~PreviewHost() = default;
  // Runs `job` on a thread of its own; its results come back through
  // `preview_image_loaded` and `preview_thumbs_loaded` on the UI thread.
  virtual void start_load(PreviewJob job) = 0;
  virtual void close_window() = 0;
  // Tells the application the panel has closed; it needs to do nothing.
  virtual void notify_hidden() = 0;
  virtual void toast(std::string text) = 0;
  // Puts PNG bytes on the clipboard as an image; false when refused.
  virtual bool copy_image(std::vector<std::uint8_t> png) = 0;
  virtual void copy_text(std::string text) = 0;
  virtual void open_file(const std::filesystem::path& path) = 0;
  virtual void reveal(const std::filesystem::path& path) = 0;
  // The application opens the annotate window on the slot's path.
  virtual void annotate() = 0;
  virtual i18n::UiLanguage language() = 0;
};

// Shared with the application: the image the annotate action hands over.
struct AnnotateSlot {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};

struct PreviewState {
  std::vector<std::filesystem::path> paths;
  // One image per path once a strip has arrived.
  std::vector<std::shared_ptr<oskel::ImageHandle>> thumbs;
  // The window's images; nothing is shown before it is there.
  std::shared_ptr<oskel::ImageCache> pool;
  std::shared_ptr<PreviewHost> host;
  std::shared_ptr<AnnotateSlot> annotate_slot = std::make_shared<AnnotateSlot>();
  std::size_t index = 0;
  std::shared_ptr<oskel::ImageHandle> current;
  std::pair<std::uint32_t, std::uint32_t> current_size{0, 0};
  std::uint64_t generation = 0;
  // Raised by every change of the path list: thumbnails of an older list
  // are not shown for the new one.
  std::uint64_t list_generation = 0;
};

void preview_set_images(PreviewState& state, std::vector<std::filesystem::path> paths,
                        std::size_t index);
void preview_reload(PreviewState& state);
void preview_close(PreviewState& state);
void preview_previous(PreviewState& state);
void preview_next(PreviewState& state);
void preview_select(PreviewState& state, std::size_t index);
void preview_copy(PreviewState& state);
void preview_annotate(PreviewState& state);
void preview_open_file(PreviewState& state);
void preview_reveal(PreviewState& state);

// The pool's shared image of these pixels: equal pixels of equal size are
// one image.
std::shared_ptr<oskel::ImageHandle> image_from_rgba(oskel::ImageCache& pool, std::uint32_t width,
                                                    std::uint32_t height,
                                                    std::vector<std::uint8_t> pixels);
// Gives the state the window's pool and loads the shown image into it.
void preview_pool_hook(PreviewState& state, std::shared_ptr<oskel::ImageCache> pool);

// Both drop what they carry while there is no pool.
void preview_image_loaded(PreviewState& state, oskel::RgbaImage image, std::uint64_t generation);
void preview_thumbs_loaded(PreviewState& state, std::vector<Result<oskel::RgbaImage>> thumbs,
                           std::uint64_t list_generation);
// The loader's work (any thread): the shown image is decoded and handed to
// `image` before any thumbnail is decoded, so it never waits for the strip;
// then, for a list of two or more, every thumbnail in order, handed to
// `thumbs` at once. A shown image that fails is handed on to no one.
using PostPreviewImage = std::function<void(oskel::RgbaImage)>;
using PostPreviewThumbs = std::function<void(std::vector<Result<oskel::RgbaImage>>)>;
void preview_loader(const PreviewJob& job, const PostPreviewImage& image,
                    const PostPreviewThumbs& thumbs);
// The same work with its results kept, for a caller that waits for them.
struct PreviewLoaded {
  std::optional<oskel::RgbaImage> image;
  std::optional<std::vector<Result<oskel::RgbaImage>>> thumbs;
};
PreviewLoaded preview_load(const PreviewJob& job);

enum class PreviewKey : std::uint8_t { none, space, escape, left, right, home, end, other };
// The window's keys; true when handled. `text` is the typed text, `ctrl`
// and `command` the modifiers.
bool preview_key_handler(PreviewState& state, PreviewKey key, std::string_view text, bool ctrl);

// "Preview", or "{index} / {count}", then " · W × H" when the file's
// header gives the size.
std::string preview_title(const PreviewState& state);
// The current path exists and is a regular file.
bool preview_present(const PreviewState& state);

// The scenes' images: KIV_PREVIEW_IMAGES split at ":" (empty pieces kept),
// shown from `index` on.
void preview_sample_images(PreviewState& state, std::size_t index);

}  // namespace kiv::panels
