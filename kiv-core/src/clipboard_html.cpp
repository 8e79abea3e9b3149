#include "kiv-core/clipboard_html.h"

#include "unicode_chars.h"

namespace kiv::core {
namespace {

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t start = out.size();
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* at = out.data() + start;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned a = static_cast<unsigned char>(bytes[i]);
    unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    unsigned group = a << 16 | b << 8 | c;
    *at++ = kAlphabet[group >> 18 & 63];
    *at++ = kAlphabet[group >> 12 & 63];
    *at++ = i + 1 < bytes.size() ? kAlphabet[group >> 6 & 63] : '=';
    *at++ = i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
}

}  // namespace

std::string escape_paragraph(std::string_view text) {
  std::string out = "<p>";
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "<br>"; break;
      default: out += c;
    }
  }
  return out + "</p>";
}

std::string clipboard_html(std::string_view body, const std::vector<ClipboardImage>& images) {
  std::string html = "<html><body><!--StartFragment-->";
  if (!detail::trim(body).empty()) {
    // Paragraphs end at runs of two or more line feeds ("\n{2,}").
    size_t start = 0;
    for (size_t at = body.find("\n\n"); at != std::string_view::npos; at = body.find("\n\n", start)) {
      html += escape_paragraph(body.substr(start, at - start));
      start = body.find_first_not_of('\n', at);
      if (start == std::string_view::npos) start = body.size();
    }
    html += escape_paragraph(body.substr(start));
  }
  for (const ClipboardImage& image : images) {
    html += "<img src=\"data:" + image.mime_type + ";base64,";
    append_base64(html, image.bytes);
    html += "\">";
  }
  return html + "<!--EndFragment--></body></html>";
}

}  // namespace kiv::core
