// Rich text pasted as HTML: any bytes import into an edit model (the
// importer never fails), and sanitising and exporting the model never crash.
// (Reading the export back is not checked yet: a model of two empty lines
// exports as "<p><br></p>", which reads back as one.)

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "oskel/html_export.h"
#include "oskel/html_import.h"
#include "oskel/html_sanitize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace oskel;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  (void)sanitize_html(html);
  const EditModel model = import_html(html);
  (void)import_html(edit_html_export(model, 0, model.text.size()));
  return 0;
}
