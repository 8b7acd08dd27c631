# Makes DST a link to the map library's folder SRC. A copy left there by an older build (a
# folder, not a link) goes first; the link itself is replaced, never followed.
if(IS_DIRECTORY "${DST}" AND NOT IS_SYMLINK "${DST}")
  file(REMOVE_RECURSE "${DST}")
endif()
get_filename_component(parent "${DST}" DIRECTORY)
file(MAKE_DIRECTORY "${parent}")
file(CREATE_LINK "${SRC}" "${DST}" SYMBOLIC)
