/*
 * Builds an HTML clipboard document from a note's plain text and images. The text is split into
 * escaped paragraphs, and the images follow as base64 data URLs, so the result needs no outside
 * files. A blank body gives no paragraphs, but its images are still written.
 */
#include "kiv-core/clipboard_html.h"

#include "base/html_escape.h"
#include "crypto/base64.h"
#include "unicode_chars.h"

namespace kiv::core {

std::string escape_paragraph(std::string_view text) {
  std::string out = "<p>";
  // Single line feeds inside a paragraph are line breaks.
  size_t start = 0;
  for (size_t feed = text.find('\n'); feed != std::string_view::npos;
       feed = text.find('\n', start)) {
    html_escape(text.substr(start, feed - start), out);
    out += "<br>";
    start = feed + 1;
  }
  html_escape(text.substr(start), out);
  return out + "</p>";
}

std::string clipboard_html(std::string_view body, const std::vector<ClipboardImage>& images) {
  std::string html = "<html><body><!--StartFragment-->";
  if (!detail::trim(body).empty()) {
    // Paragraphs end at runs of two or more line feeds ("\n{2,}").
    size_t start = 0;
    // For "a", three line feeds, "b", one line feed, "c", the result is "<p>a</p><p>b<br>c</p>".
    for (size_t at = body.find("\n\n"); at != std::string_view::npos;
         at = body.find("\n\n", start)) {
      html += escape_paragraph(body.substr(start, at - start));
      start = body.find_first_not_of('\n', at);
      // When the body ends in line feeds nothing follows the run; substr with npos would throw,
      // while the body's size gives an empty rest.
      if (start == std::string_view::npos) start = body.size();
    }
    html += escape_paragraph(body.substr(start));
  }
  for (const ClipboardImage& image : images) {
    html += "<img src=\"data:" + image.mime_type + ";base64,";
    html += crypto::base64_encode(std::string_view(image.bytes));
    html += "\">";
  }
  return html + "<!--EndFragment--></body></html>";
}

}  // namespace kiv::core
