#pragma once
// The settings window's pictures: one image pool per window that decodes
// and rasterises off the UI thread, the program icon and the provider logos
// it holds, and the tray glyphs the menu-bar page draws. A view only reads
// handles the pool keeps; a handle dropped every frame would be decoded
// again and wake the window again.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "oskel-image/image_cache.h"
#include "oskel/element.h"

namespace kiv::settings_window {

using ImageRef = std::shared_ptr<oskel::ImageHandle>;

// Kiv draws its own monogram for each provider (no published artwork).
inline constexpr std::array<std::string_view, 27> kProviderLogoIds = {
    "anthropic",  "apple-speech", "apple",      "assemblyai", "azure",     "bedrock",    "cerebras",
    "cloudflare", "deepgram",     "deepseek",   "elevenlabs", "fireworks", "gateway",    "gemini",
    "groq",       "lmstudio",     "mistral",    "ollama",     "openai",    "openrouter", "parakeet",
    "sarvam",     "soniox",       "duzazareru", "together",   "whisper",   "xai"};
inline constexpr float kProviderLogoPixels = 64;
inline constexpr float kAppIconPixels = 128;

struct ProviderLogos {
  ImageRef app_icon;
  std::map<std::string, ImageRef, std::less<>> logos;
};

class ImagePool {
 public:
  // `wake` runs on a decoding thread after each image: it asks the window
  // for a frame.
  explicit ImagePool(oskel::WakeCallback wake) : m_cache(std::move(wake)) {}

  oskel::ImageCache& cache() { return m_cache; }
  // The SVG `svg` drawn `points` wide, kept under `name` until another
  // document replaces it there; asking again with the same text is free.
  ImageRef named_svg(std::string_view name, const std::string& svg, float points);

 private:
  struct Named {
    std::string svg;
    ImageRef handle;
  };
  oskel::ImageCache m_cache;
  std::map<std::string, Named, std::less<>> m_named;
};

// A 64-pixel monogram tile for `id`: the provider's colour from the
// catalogue (a neutral grey for ids it lacks) with its mark letter.
std::string provider_logo_svg(std::string_view id);

// Requests the program icon and every provider logo from `pool`, replacing
// what `logos` held.
void load_provider_logos(ProviderLogos& logos, ImagePool& pool);

// The handle's picture on a `width` × `height` element; the bare element
// while the handle is pending, failed or absent.
oskel::Element image_element(const ImageRef& image, float width, float height);
// True once the handle holds decoded pixels.
bool image_ready(const ImageRef& image);

}  // namespace kiv::settings_window
