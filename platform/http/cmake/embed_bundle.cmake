# Writes the PEM bundle INPUT as a C++ source defining kiv::http::detail::trusted_roots().
file(READ ${INPUT} pem HEX)
string(LENGTH "${pem}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${pem}")
file(WRITE ${OUTPUT} "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n"
     "namespace kiv::http::detail {\nnamespace {\nconstexpr char kRoots[] = {${bytes} 0};\n}\n"
     "std::string_view trusted_roots() { return {kRoots, ${byte_count}}; }\n}\n")
