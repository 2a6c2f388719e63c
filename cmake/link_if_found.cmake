# Makes LINK_PATH a symbolic link to LINK_TARGET when that exists; otherwise removes LINK_PATH
# so that loading from that directory fails as it would without the library.
if(LINK_TARGET AND EXISTS "${LINK_TARGET}")
  file(CREATE_LINK "${LINK_TARGET}" "${LINK_PATH}" SYMBOLIC)
else()
  file(REMOVE "${LINK_PATH}")
endif()
