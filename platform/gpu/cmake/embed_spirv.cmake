# Wraps glslc's "-mfmt=num" output (comma-separated words) into a C++ header.
file(READ ${RAW} words)
file(WRITE ${HEADER} "#pragma once\n#include <cstdint>\ninline constexpr std::uint32_t k_${VAR}[] = {\n${words}};\n")
