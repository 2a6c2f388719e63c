# Writes OUTPUT: the Python source BODY (and SUBMODULE_BODY, when given) as NUL-terminated
# byte arrays, so an extension module carries the very text of its source file.
function(tendrix_bytes_of file variable)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${variable} "${bytes}0x00" PARENT_SCOPE)
endfunction()

tendrix_bytes_of("${BODY}" body)
set(text "// Generated from ${BODY}; edit that file.\nstatic const char kModuleBody[] = {${body}};\n")
if(SUBMODULE_BODY)
  tendrix_bytes_of("${SUBMODULE_BODY}" submodule)
  string(APPEND text "// Generated from ${SUBMODULE_BODY}.\n#define TENDRIX_SUBMODULE \"${SUBMODULE}\"\n"
    "static const char kSubmoduleBody[] = {${submodule}};\n")
endif()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
