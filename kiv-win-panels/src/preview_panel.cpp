/*
 * Runs an image viewer over a list of paths, with one current picture and a set of thumbnails.
 * Changes of list or index go through preview_reload, which hands the host a job; preview_loader
 * decodes and shrinks the files, and the pictures return through preview_image_loaded and
 * preview_thumbs_loaded. Two counters guard those returns: generation changes with every reload,
 * list_generation when the list changes or the preview closes. Results with an old number are
 * dropped, as are those that arrive before an image pool is set.
 */
#include "kiv-win-panels/preview_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/utf8.h"
#include "image_header/image_header_size.h"
#include "kiv-i18n/translate.h"
#include "oskel-image/decode.h"

namespace kiv::panels {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMaxImageFileBytes = 256ull << 20;

Result<std::vector<std::uint8_t>> read_bytes(const fs::path& path) {
  std::error_code error;
  // The size is checked before reading, so an oversized file is refused without loading it;
  // exactly the limit still passes. The error_code overload reports a missing file as a value
  // instead of throwing.
  const auto size = fs::file_size(path, error);
  if (error) return fail(ErrorKind::io, path.string() + ": " + error.message());
  if (size > kMaxImageFileBytes)
    return fail(ErrorKind::invalid_input, path.string() + ": too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(ErrorKind::io, path.string() + ": cannot be opened");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return fail(ErrorKind::io, path.string() + ": cannot be read");
  return bytes;
}

// Looks at the last extension, in any letter case: "a.PNG" and "a.b.png" match. A leading dot
// starts a hidden name rather than an extension, so ".png" does not, and ".." needs its own test
// because its last dot is at position 1.
bool has_png_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  std::string extension = name.substr(dot + 1);
  // tolower is undefined for most negative values, which a plain char can hold for non-ASCII
  // bytes, hence the unsigned parameter.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "png";
}

i18n::UiLanguage language(const PreviewState& state) {
  return state.host ? state.host->language() : i18n::kEnglish;
}

std::string text(const PreviewState& state, std::string_view key) {
  return i18n::i18n_translate(language(state), key);
}

// False for an empty list whatever the index, which preview_close leaves at its old value.
bool has_current(const PreviewState& state) {
  return state.index < state.paths.size();
}

}  // namespace

// Keeps the proportions and never enlarges. Fit brings the longer side down to the limit, fill the
// shorter one: 4000 x 3000 with limit 1000 becomes 1000 x 750 for fit and 1333 x 1000 for fill.
std::pair<std::uint32_t, std::uint32_t> reduced_size(std::uint32_t w, std::uint32_t h, FitMode mode,
                                                     std::uint32_t limit) {
  w = std::max(w, 1u);
  h = std::max(h, 1u);
  const double side = mode == FitMode::fit ? std::max(w, h) : std::min(w, h);
  const double scale = limit / side;
  if (scale >= 1) return {w, h};
  const auto scaled = [scale](std::uint32_t v) {
    // A very thin image must not lose a side: 10000 x 2 scaled by 0.1 would round its height to 0.
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(v * scale)));
  };
  return {scaled(w), scaled(h)};
}

// Averages, for each output pixel, the source rectangle it covers, counting partly covered source
// pixels by their share. From 3 columns to 2, each output column spans 1.5: the first takes column
// 0 with weight 1 and column 1 with weight 0.5. Width and height must not be zero, which
// reduced_size ensures.
oskel::RgbaImage box_reduce(const oskel::RgbaImage& image, std::uint32_t width,
                            std::uint32_t height) {
  // Widening the first factor makes the whole product size_t, so it does not wrap at 32 bits.
  oskel::RgbaImage out{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  const double sx = static_cast<double>(image.width) / width;
  const double sy = static_cast<double>(image.height) / height;
  for (std::uint32_t y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (std::uint32_t x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      // Colour weighted by alpha, so transparent pixels do not darken edges.
      double sums[4] = {0, 0, 0, 0}, area = 0;
      // The upper bound is capped at the image height, since rounding in (y + 1) * sy may land
      // just above it and the loop would then read a row past the end.
      for (auto yy = static_cast<std::uint32_t>(y0); yy < std::min<double>(y1, image.height);
           ++yy) {
        const double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
        for (auto xx = static_cast<std::uint32_t>(x0); xx < std::min<double>(x1, image.width);
             ++xx) {
          const double wx = std::min<double>(xx + 1, x1) - std::max<double>(xx, x0);
          const double weight = wx * wy;
          const std::uint8_t* p = &image.bytes[(std::size_t{yy} * image.width + xx) * 4];
          const double alpha = p[3] / 255.0;
          for (int c = 0; c < 3; ++c) sums[c] += p[c] * alpha * weight;
          sums[3] += alpha * weight;
          area += weight;
        }
      }
      std::uint8_t* q = &out.bytes[(std::size_t{y} * width + x) * 4];
      // Dividing by the summed alpha undoes the weighting. An opaque red pixel beside a
      // transparent one of equal weight gives red 255 with alpha 128, not a darkened red. With no
      // alpha at all there is no colour to recover, so the channels become 0.
      for (int c = 0; c < 3; ++c)
        q[c] = sums[3] > 0 ? static_cast<std::uint8_t>(std::lround(sums[c] / sums[3])) : 0;
      q[3] = area > 0 ? static_cast<std::uint8_t>(std::lround(255.0 * sums[3] / area)) : 0;
    }
  }
  return out;
}

Result<oskel::RgbaImage> decode_image_file(const fs::path& path, FitMode mode,
                                           std::uint32_t limit) {
  auto bytes = KIV_TRY(read_bytes(path));
  auto image = KIV_TRY(oskel::decode_raster(bytes));
  const auto [w, h] = reduced_size(image.width, image.height, mode, limit);
  // An image already within the limit is returned as decoded, without resampling.
  if (w == image.width && h == image.height) return image;
  return box_reduce(image, w, h);
}

void preview_set_images(PreviewState& state, std::vector<fs::path> paths, std::size_t index) {
  // An index past the end falls back to the last image: 7 in a list of 3 becomes 2.
  state.index = paths.empty() ? 0 : std::min(index, paths.size() - 1);
  // Compared before the move below. The same list keeps its thumbnails and lets a thumbnail load
  // under way still count.
  if (paths != state.paths) {
    state.thumbs.clear();
    ++state.list_generation;
  }
  state.paths = std::move(paths);
  preview_reload(state);
}

void preview_reload(PreviewState& state) {
  // Raised before the early return, so a load still running is outdated even when there is nothing
  // new to show.
  ++state.generation;
  state.current.reset();
  state.current_size = {0, 0};
  if (!has_current(state) || !state.host) return;
  PreviewJob job{state.paths[state.index], state.generation, {}, state.list_generation};
  // Thumbnails are requested only while the set is incomplete, and a single image needs none.
  // Stepping through the list before they arrive asks for them again.
  if (state.thumbs.size() != state.paths.size() && state.paths.size() >= 2)
    job.thumbs = state.paths;
  state.host->start_load(std::move(job));
}

void preview_close(PreviewState& state) {
  // Both counters move, so neither a picture nor thumbnails still being decoded can reappear after
  // closing.
  ++state.generation;
  ++state.list_generation;
  state.current.reset();
  state.thumbs.clear();
  state.paths.clear();
  if (state.host) state.host->notify_hidden();
}

void preview_previous(PreviewState& state) {
  if (state.paths.size() < 2) return;
  // Adding the size first keeps the unsigned sum from going below zero: index 0 of 3 gives (0 + 3
  // - 1) % 3 = 2.
  state.index = (state.index + state.paths.size() - 1) % state.paths.size();
  preview_reload(state);
}

void preview_next(PreviewState& state) {
  if (state.paths.size() < 2) return;
  state.index = (state.index + 1) % state.paths.size();
  preview_reload(state);
}

void preview_select(PreviewState& state, std::size_t index) {
  if (index >= state.paths.size()) return;
  state.index = index;
  preview_reload(state);
}

// PNG files are copied as image data. Other types, a failed read or a host that refuses the data
// fall through to copying the path as text, and the toast tells which one happened.
void preview_copy(PreviewState& state) {
  if (!has_current(state) || !state.host) return;
  const fs::path& path = state.paths[state.index];
  if (has_png_extension(path)) {
    if (auto bytes = read_bytes(path); bytes && state.host->copy_image(std::move(*bytes))) {
      state.host->toast(text(state, "toast.copied"));
      return;
    }
  }
  state.host->copy_text(path.string());
  state.host->toast(text(state, "toast.copiedPath"));
}

void preview_annotate(PreviewState& state) {
  if (!has_current(state)) return;
  {
    // The path is stored before the host is called, and the lock ends with this block, so a host
    // that takes the same mutex inside annotate() does not deadlock.
    std::lock_guard lock(state.annotate_slot->mutex);
    state.annotate_slot->path = state.paths[state.index];
  }
  if (state.host) state.host->annotate();
}

void preview_open_file(PreviewState& state) {
  if (has_current(state) && state.host) state.host->open_file(state.paths[state.index]);
}

void preview_reveal(PreviewState& state) {
  if (has_current(state) && state.host) state.host->reveal(state.paths[state.index]);
}

std::shared_ptr<oskel::ImageHandle> image_from_rgba(oskel::ImageCache& pool, std::uint32_t width,
                                                    std::uint32_t height,
                                                    std::vector<std::uint8_t> pixels) {
  return pool.load_rgba(width, height, std::move(pixels));
}

void preview_pool_hook(PreviewState& state, std::shared_ptr<oskel::ImageCache> pool) {
  state.pool = std::move(pool);
  // Pictures that arrived without a pool were dropped, so the current one is loaded again.
  preview_reload(state);
}

void preview_image_loaded(PreviewState& state, oskel::RgbaImage image, std::uint64_t generation) {
  if (generation != state.generation || !state.pool) return;
  state.current_size = {image.width, image.height};
  state.current = image_from_rgba(*state.pool, image.width, image.height, std::move(image.bytes));
}

void preview_thumbs_loaded(PreviewState& state, std::vector<Result<oskel::RgbaImage>> thumbs,
                           std::uint64_t list_generation) {
  // The count must match as well, because a thumbnail belongs to the path at the same position.
  if (!state.pool || list_generation != state.list_generation ||
      thumbs.size() != state.paths.size())
    return;
  std::vector<std::shared_ptr<oskel::ImageHandle>> made;
  for (auto& thumb : thumbs) {
    // A tile that failed stays in its place, fully transparent.
    oskel::RgbaImage image =
        thumb ? std::move(*thumb) : oskel::RgbaImage{1, 1, std::vector<std::uint8_t>(4, 0)};
    made.push_back(image_from_rgba(*state.pool, image.width, image.height, std::move(image.bytes)));
  }
  state.thumbs = std::move(made);
}

// Delivers the large picture first, so it does not wait for the thumbnails. If it fails to decode,
// its callback is not called, while failed thumbnails are passed on as errors to keep their
// positions.
void preview_loader(const PreviewJob& job, const PostPreviewImage& image,
                    const PostPreviewThumbs& thumbs) {
  if (auto shown = decode_image_file(job.path, FitMode::fit, kPreviewLimit))
    image(std::move(*shown));
  if (job.thumbs.size() < 2) return;
  std::vector<Result<oskel::RgbaImage>> decoded;
  for (const fs::path& path : job.thumbs)
    decoded.push_back(decode_image_file(path, FitMode::fill, kThumbLimit));
  thumbs(std::move(decoded));
}

// Runs the loader to its end on the calling thread and gathers what the callbacks deliver.
PreviewLoaded preview_load(const PreviewJob& job) {
  PreviewLoaded loaded;
  preview_loader(
      job, [&](oskel::RgbaImage image) { loaded.image = std::move(image); },
      [&](std::vector<Result<oskel::RgbaImage>> thumbs) { loaded.thumbs = std::move(thumbs); });
  return loaded;
}

bool preview_key_handler(PreviewState& state, PreviewKey key, std::string_view text, bool ctrl) {
  // Space may arrive as a key or as typed text; both close the window.
  if (key == PreviewKey::escape || key == PreviewKey::space || text == " ") {
    if (state.host) state.host->close_window();
    return true;
  }
  switch (key) {
    case PreviewKey::left:
      preview_previous(state);
      return true;
    case PreviewKey::right:
      preview_next(state);
      return true;
    case PreviewKey::home:
      if (!state.paths.empty()) preview_select(state, 0);
      return true;
    case PreviewKey::end:
      if (!state.paths.empty()) preview_select(state, state.paths.size() - 1);
      return true;
    default:
      break;
  }
  if (ctrl && (text == "c" || text == "C")) {
    preview_copy(state);
    return true;
  }
  // Only the plain letter annotates, so Ctrl+A is left unhandled and returns false.
  if (!ctrl && (text == "a" || text == "A")) {
    preview_annotate(state);
    return true;
  }
  return false;
}

std::string preview_title(const PreviewState& state) {
  std::string title;
  const std::size_t count = state.paths.size();
  if (count > 1)
    title = i18n::i18n_translate(
        language(state), "preview.count",
        {{"count", std::to_string(count)}, {"index", std::to_string(state.index + 1)}});
  else
    title = text(state, "preview.title");
  // The dimensions come from the file header, since current_size holds the size after reduction.
  // An unreadable header just leaves them out.
  if (has_current(state))
    if (auto size = image_header::image_file_header_size(state.paths[state.index]))
      title += " · " + std::to_string(size->first) + " × " + std::to_string(size->second);
  return title;
}

bool preview_present(const PreviewState& state) {
  if (!has_current(state)) return false;
  // With the error_code overload a path that cannot be examined gives false instead of an
  // exception.
  std::error_code error;
  return fs::is_regular_file(state.paths[state.index], error);
}

void preview_sample_images(PreviewState& state, std::size_t index) {
  const char* value = std::getenv("KIV_PREVIEW_IMAGES");
  std::vector<fs::path> paths;
  if (value && is_valid_utf8(value)) {
    std::string_view rest = value;
    for (;;) {
      // On the last piece find returns npos, and substr(0, npos) takes all that remains:
      // "a.png:b.png" gives two paths.
      const auto colon = rest.find(':');
      paths.emplace_back(std::string(rest.substr(0, colon)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  preview_set_images(state, std::move(paths), index);
}

}  // namespace kiv::panels
