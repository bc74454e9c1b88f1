# Turns text files into a C++ source that holds them as string views, so the
# program carries its Lua sources without pasting them into literals by hand.
# Run as a script: cmake -DOUTPUT=... -DNAMESPACE=... -DINPUTS="name=path;..." -P embed.cmake
set(content "// Generated at build time from the Lua sources; do not edit.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(entry IN LISTS INPUTS)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} symbol)
  math(EXPR path_start "${eq} + 1")
  string(SUBSTRING "${entry}" ${path_start} -1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND content "static const char ${symbol}_bytes[] = {${bytes}0};\n")
  string(APPEND content "extern const std::string_view ${symbol}(${symbol}_bytes, ${byte_count});\n")
endforeach()
string(APPEND content "}\n")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
