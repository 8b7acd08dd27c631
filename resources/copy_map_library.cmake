# Copies the map page's library (SRC: Leaflet's dist folder) to DST when it is installed;
# without it the page draws its plain view, so a missing library is not an error.
if(EXISTS "${SRC}/leaflet.js")
  file(COPY "${SRC}/leaflet.js" "${SRC}/leaflet.css" "${SRC}/images" DESTINATION "${DST}")
  # Its licence travels with it (into the installed tree and the package).
  if(EXISTS "${SRC}/../LICENSE")
    file(COPY "${SRC}/../LICENSE" DESTINATION "${DST}")
  endif()
endif()
