#pragma once
// The HTML flavour of a copied note: paragraphs, line breaks and its images.

#include <string>
#include <string_view>
#include <vector>

namespace kiv::core {

struct ClipboardImage {
  std::string bytes;
  std::string mime_type;
};

// "<p>" + the text with & < > " escaped and line feeds as <br> + "</p>".
std::string escape_paragraph(std::string_view text);

// The body split into paragraphs at runs of two or more line feeds, then the
// images as base64 data URLs, inside the clipboard fragment envelope.
std::string clipboard_html(std::string_view body, const std::vector<ClipboardImage>& images);

}  // namespace kiv::core
