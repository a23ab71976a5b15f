# The site: kestrel.js + kestrel.wasm + kestrel.data (the content folder and the UI
# font, packed), the page, its web manifest, icons and the service worker, all in
# ${CMAKE_BINARY_DIR}/site.

set(KESTREL_SITE_DIR "${CMAKE_BINARY_DIR}/site")
set(KESTREL_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
if(NOT EXISTS "${KESTREL_FONT}")
  message(FATAL_ERROR "${KESTREL_FONT} is missing: scripts/deps installs fonts-dejavu-core")
endif()

set_target_properties(kestrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KESTREL_SITE_DIR}")
# Packed at the paths the desktop build reads them from; the store lives in /persist,
# IndexedDB's folder, mounted by the page before main runs.
get_target_property(kestrel_defs kestrel COMPILE_DEFINITIONS)
list(FILTER kestrel_defs EXCLUDE REGEX "^KESTREL_ASSETS_DIR=")
list(APPEND kestrel_defs KESTREL_ASSETS_DIR="/assets")
set_target_properties(kestrel PROPERTIES COMPILE_DEFINITIONS "${kestrel_defs}")
target_link_options(kestrel PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sTOTAL_STACK=1MB
  -sENVIRONMENT=web -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,addRunDependency,removeRunDependency,UTF8ToString
  -sEXPORTED_FUNCTIONS=_main,_kestrel_web_tilt,_kestrel_web_status
  -lidbfs.js
  "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets"
  "--preload-file=${KESTREL_FONT}@${KESTREL_FONT}"
  "--exclude-file=*.md")
set_property(TARGET kestrel APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/library_kestrel.js")
target_link_options(kestrel PRIVATE "--js-library=${PROJECT_SOURCE_DIR}/web/library_kestrel.js")

file(GLOB KESTREL_SITE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/web/site/*")
file(GLOB_RECURSE KESTREL_ASSET_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*")
# The content is packed at link time: a changed level file links again.
set_property(TARGET kestrel APPEND PROPERTY LINK_DEPENDS ${KESTREL_ASSET_FILES})

add_custom_command(
  OUTPUT "${KESTREL_SITE_DIR}/sw.js"
  COMMAND ${CMAKE_COMMAND} -DSITE=${KESTREL_SITE_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}/web/site
          -P "${PROJECT_SOURCE_DIR}/web/assemble.cmake"
  DEPENDS kestrel ${KESTREL_SITE_FILES} "${PROJECT_SOURCE_DIR}/web/assemble.cmake"
  COMMENT "Assembling the site in ${KESTREL_SITE_DIR}")
add_custom_target(kestrel_site ALL DEPENDS "${KESTREL_SITE_DIR}/sw.js")
