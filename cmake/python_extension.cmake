# tendrix_python_extension(<name> BODY <file.py> DESTINATION <dir> [PACKAGE]
#                          [SUBMODULE <name> <file.py>])
# Builds the extension module <name> whose body is the Python source <file.py>, embedded at
# build time, into <dir> (as <dir>/__init__<suffix> for a PACKAGE). Built against Python.h
# and never linked to libpython: the importing interpreter provides its symbols.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter Development.Module)

function(tendrix_python_extension name)
  cmake_parse_arguments(EXT "PACKAGE" "BODY;DESTINATION" "SUBMODULE" ${ARGN})
  set(target python_extension_${name})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(embed_arguments -DBODY=${EXT_BODY} -DOUTPUT=${generated}/module_bodies.inc)
  set(embed_sources ${EXT_BODY})
  if(EXT_SUBMODULE)
    list(GET EXT_SUBMODULE 0 submodule_name)
    list(GET EXT_SUBMODULE 1 submodule_body)
    list(APPEND embed_arguments -DSUBMODULE=${submodule_name} -DSUBMODULE_BODY=${submodule_body})
    list(APPEND embed_sources ${submodule_body})
  endif()
  add_custom_command(OUTPUT ${generated}/module_bodies.inc
    COMMAND ${CMAKE_COMMAND} ${embed_arguments} -P ${CMAKE_SOURCE_DIR}/cmake/embed_python_body.cmake
    DEPENDS ${embed_sources} ${CMAKE_SOURCE_DIR}/cmake/embed_python_body.cmake
    COMMENT "Embedding the body of ${name}")

  add_library(${target} MODULE ${CMAKE_SOURCE_DIR}/python/extension/ModuleEntry.cpp
    ${generated}/module_bodies.inc)
  target_include_directories(${target} PRIVATE ${generated} ${Python3_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE TENDRIX_MODULE_NAME=${name}
    TENDRIX_MODULE_IS_PACKAGE=$<BOOL:${EXT_PACKAGE}>)
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  if(EXT_PACKAGE)
    set(output_name __init__)
  else()
    set(output_name ${name})
  endif()
  # Only the entry is exported.
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${output_name}
    SUFFIX ".${Python3_SOABI}${CMAKE_SHARED_MODULE_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${EXT_DESTINATION}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_FLAGS "-Wl,--version-script=${CMAKE_SOURCE_DIR}/python/extension/exports.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/python/extension/exports.map)
endfunction()
