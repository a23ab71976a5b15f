# The site: kestrel.js + kestrel.wasm + kestrel.data (the content folder and the UI
# font, packed), the page, its web manifest, icons and the service worker, all in
# ${CMAKE_BINARY_DIR}/site.

set(KESTREL_SITE_DIR "${CMAKE_BINARY_DIR}/site")
set(KESTREL_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
if(NOT EXISTS "${KESTREL_FONT}")
  message(FATAL_ERROR "${KESTREL_FONT} is missing: scripts/deps installs fonts-dejavu-core")
endif()
# The UI bakes only ImGui's default glyph range (Basic Latin and Latin-1, U+0020-00FF)
# from the font, through stb_truetype, which reads no hinting: the page gets the font cut
# to those glyphs without its hinting (22 KB instead of 760 KB), and draws the same text.
find_program(KESTREL_PYFTSUBSET pyftsubset)
if(NOT KESTREL_PYFTSUBSET)
  message(FATAL_ERROR "pyftsubset is missing: scripts/deps installs fonttools")
endif()
set(KESTREL_SITE_FONT "${CMAKE_BINARY_DIR}/font/DejaVuSans.ttf")
add_custom_command(
  OUTPUT "${KESTREL_SITE_FONT}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/font"
  COMMAND ${KESTREL_PYFTSUBSET} "${KESTREL_FONT}" --unicodes=U+0020-00FF --no-hinting
          "--output-file=${KESTREL_SITE_FONT}"
  DEPENDS "${KESTREL_FONT}"
  COMMENT "Cutting the UI font to the glyphs the game draws")
add_custom_target(kestrel_site_font DEPENDS "${KESTREL_SITE_FONT}")
add_dependencies(kestrel kestrel_site_font)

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
  "--preload-file=${KESTREL_SITE_FONT}@${KESTREL_FONT}"
  "--exclude-file=*.md")
set_property(TARGET kestrel APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/web/library_kestrel.js"
             "${KESTREL_SITE_FONT}")
# The link's own optimisation (binaryen) for size: 0.5 MB less wasm than its -O3, and
# the page's frame rate is held by the GPU (SwiftShader) and the display, not by it.
target_link_options(kestrel PRIVATE -Oz)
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
