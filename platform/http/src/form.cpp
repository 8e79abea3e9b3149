/*
 * Encodes form parts into one multipart body, with a random boundary that also goes into the
 * content type so the receiver can split the parts.
 */
#include <sys/random.h>

#include <cstdint>
#include <cstdio>

#include "http/request.h"

namespace kiv::http {
namespace {

std::uint64_t fresh_boundary_value() {
  std::uint64_t value = 0;
  // A failed or short read never equals eight bytes, so the loop asks again until the whole value
  // is random.
  while (getrandom(&value, sizeof value, 0) != sizeof value) {
  }
  return value;
}

}  // namespace

std::string escape_form_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (c == '"')
      out += "%22";
    else if (c == '\r')
      out += "%0D";
    else if (c == '\n')
      out += "%0A";
    else
      out += c;
  }
  return out;
}

EncodedForm encode_form(const std::vector<FormPart>& parts) {
  // Sixteen zero-padded hex digits and the terminator: 255 gives 00000000000000ff.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(fresh_boundary_value()));
  std::string boundary = std::string("----formdata-kiv-") + digits;
  std::string body;
  for (const FormPart& part : parts) {
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + escape_form_name(part.name) + "\"";
    if (part.file) {
      body += "; filename=\"" + escape_form_name(part.file->file_name) + "\"\r\n";
      body += "Content-Type: " + part.file->content_type;
    }
    // Ends the last header line, whichever it was, and adds the blank line before the data.
    body += "\r\n\r\n";
    body += part.data;
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  return {std::move(body), "multipart/form-data; boundary=" + boundary};
}

}  // namespace kiv::http
