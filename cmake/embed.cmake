# Writes a C++ source that carries files inside the program byte for byte:
# the assembler's .incbin pulls each file in whole, so no line ending or
# escape can change it, and the compiler never parses the bytes.
# Run at build time as a script:
#   cmake -DOUTPUT=... -DNAMESPACE=... -DFORM=text|table -DENTRIES="name=path;..."
#         [-DSYMBOL=... -DBYTE_TYPE=...] -DJOIN_DIR=... -P embed.cmake
# FORM text: each name becomes `extern const std::string_view name` in the
# namespace, with a NUL byte after the text. A path that names a folder
# embeds the files its manifest.txt lists (see join_manifest.cmake), joined
# in the manifest's order, a line feed after each, as one text (written to
# JOIN_DIR first, as name.txt). Beside it, name.lines maps the text back to
# its files: one line per file, the joined line where the file starts, a
# space and the file's path relative to the folder. That map is embedded too,
# as `nameLines`.
# FORM table: the namespace gets `kEmbedded`, (name, (begin, end)) pairs of
# BYTE_TYPE pointers, and `kEmbeddedCount`.
# Each file's SHA-256 is written beside it, so that a changed file changes
# the source and a compiler cache never hands back the old bytes.

include("${CMAKE_CURRENT_LIST_DIR}/join_manifest.cmake")

set(asm "")
set(declarations "")
set(definitions "")
set(index 0)
set(embedded "")
foreach(entry IN LISTS ENTRIES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR path_start "${eq} + 1")
  string(SUBSTRING "${entry}" ${path_start} -1 path)
  if(IS_DIRECTORY "${path}")
    skv_read_join_manifest("${path}" parts)
    set(joined "")
    set(line_map "")
    set(start 1)
    foreach(part IN LISTS parts)
      file(READ "${part}" part_text)
      string(APPEND joined "${part_text}\n")
      file(RELATIVE_PATH part_name "${path}" "${part}")
      string(APPEND line_map "${start} ${part_name}\n")
      # The file's lines plus the line feed after it: its line feeds, plus one.
      string(LENGTH "${part_text}" with_feeds)
      string(REPLACE "\n" "" part_text "${part_text}")
      string(LENGTH "${part_text}" without_feeds)
      math(EXPR start "${start} + ${with_feeds} - ${without_feeds} + 1")
    endforeach()
    file(WRITE "${JOIN_DIR}/${name}.lines.tmp" "${line_map}")
    file(COPY_FILE "${JOIN_DIR}/${name}.lines.tmp" "${JOIN_DIR}/${name}.lines" ONLY_IF_DIFFERENT)
    file(REMOVE "${JOIN_DIR}/${name}.lines.tmp")
    file(WRITE "${JOIN_DIR}/${name}.txt.tmp" "${joined}")
    file(COPY_FILE "${JOIN_DIR}/${name}.txt.tmp" "${JOIN_DIR}/${name}.txt" ONLY_IF_DIFFERENT)
    file(REMOVE "${JOIN_DIR}/${name}.txt.tmp")
    set(path "${JOIN_DIR}/${name}.txt")
    list(APPEND embedded "${name}=${path}")
    if(FORM STREQUAL "text")
      list(APPEND embedded "${name}Lines=${JOIN_DIR}/${name}.lines")
    endif()
  else()
    list(APPEND embedded "${name}=${path}")
  endif()
endforeach()

foreach(entry IN LISTS embedded)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR path_start "${eq} + 1")
  string(SUBSTRING "${entry}" ${path_start} -1 path)
  file(SHA256 "${path}" hash)
  file(SIZE "${path}" size)
  set(label "${SYMBOL}_${index}")
  string(APPEND asm
    "    \".balign 16\\n\"\n"
    "    \"${label}_begin:\\n\"\n"
    "    \"/* sha256 ${hash} */\\n\"\n"
    "    \".incbin \\\"${path}\\\"\\n\"\n"
    "    \"${label}_end:\\n\"\n")
  if(FORM STREQUAL "text")
    string(APPEND asm "    \".byte 0\\n\"\n")
    string(APPEND declarations "extern \"C\" const char ${label}_begin[];\n")
    string(APPEND definitions "extern const std::string_view ${name};\nconst std::string_view ${name}(${label}_begin, ${size});\n")
  else()
    string(APPEND declarations
      "extern \"C\" const ${BYTE_TYPE} ${label}_begin[];\nextern \"C\" const ${BYTE_TYPE} ${label}_end[];\n")
    string(APPEND definitions "    {\"${name}\", {${label}_begin, ${label}_end}},\n")
  endif()
  math(EXPR index "${index} + 1")
endforeach()

if(FORM STREQUAL "table")
  set(definitions "extern const std::pair<std::string_view, std::pair<const ${BYTE_TYPE}*, const ${BYTE_TYPE}*>> kEmbedded[];
extern const std::size_t kEmbeddedCount;

const std::pair<std::string_view, std::pair<const ${BYTE_TYPE}*, const ${BYTE_TYPE}*>> kEmbedded[] = {
${definitions}};
const std::size_t kEmbeddedCount = sizeof kEmbedded / sizeof kEmbedded[0];
")
endif()

set(content "// Generated at build time by cmake/embed.cmake: do not edit.
#include <cstddef>
#include <string_view>
#include <utility>

// PE objects (Windows) have no .previous: their read-only section is .rdata,
// and the code goes back to .text, where it was.
#ifdef _WIN32
#define SKV_EMBED_SECTION \".section .rdata,\\\"dr\\\"\\n\"
#define SKV_EMBED_SECTION_END \".text\\n\"
#else
#define SKV_EMBED_SECTION \".section .rodata\\n\"
#define SKV_EMBED_SECTION_END \".previous\\n\"
#endif

__asm__(SKV_EMBED_SECTION
${asm}    SKV_EMBED_SECTION_END);

${declarations}
namespace ${NAMESPACE} {

${definitions}
}  // namespace ${NAMESPACE}
")
file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
