# The browser build's libraries: the same target names the desktop build gets from
# find_package and pkg-config, made from the prefixes scripts/web builds into its cache.
# Only Emscripten's own system headers and these prefixes are on the include path.

foreach(v KESTREL_WEB_SDL2 KESTREL_WEB_BULLET KESTREL_WEB_SQLITE KESTREL_WEB_IMGUI KESTREL_WEB_HEADERS)
  if(NOT ${v} OR NOT EXISTS "${${v}}")
    message(FATAL_ERROR "${v} is not set to a folder: the browser build is configured by scripts/web")
  endif()
endforeach()

set(CMAKE_EXECUTABLE_SUFFIX ".js")
# Exceptions are used for content and settings errors; Emscripten's default aborts on throw.
add_compile_options(-fexceptions)
# libc++ 13 has only the Coroutines TS's header (platform/core/coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

add_library(kestrel_web_headers INTERFACE)
target_include_directories(kestrel_web_headers SYSTEM INTERFACE "${KESTREL_WEB_HEADERS}")

add_library(glm::glm ALIAS kestrel_web_headers)
add_library(nlohmann_json::nlohmann_json ALIAS kestrel_web_headers)
add_library(kestrel_web_fmt INTERFACE)
target_link_libraries(kestrel_web_fmt INTERFACE kestrel_web_headers)
target_compile_definitions(kestrel_web_fmt INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS kestrel_web_fmt)
# Debian's libstb carries the implementations the desktop links; here they are compiled.
file(WRITE "${CMAKE_BINARY_DIR}/stb_impl.c" "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
add_library(kestrel_web_stb STATIC "${CMAKE_BINARY_DIR}/stb_impl.c")
target_include_directories(kestrel_web_stb SYSTEM PUBLIC "${KESTREL_WEB_HEADERS}/stb")
add_library(PkgConfig::STB ALIAS kestrel_web_stb)
# No threads: the platform's worker seam runs background work on the frame loop.
add_library(Threads::Threads INTERFACE IMPORTED)
# WebGL 2 comes with Emscripten's GL library, linked by the flags below.
add_library(OpenGL::GL INTERFACE IMPORTED)

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES
  IMPORTED_LOCATION "${KESTREL_WEB_SDL2}/lib/libSDL2.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KESTREL_WEB_SDL2}/include;${KESTREL_WEB_SDL2}/include/SDL2")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION "${KESTREL_WEB_SQLITE}/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${KESTREL_WEB_SQLITE}/include")

# Bullet: the folders and libraries find_package(Bullet) gives the desktop build.
set(BULLET_INCLUDE_DIRS "${KESTREL_WEB_BULLET}/include/bullet")
set(BULLET_LIBRARIES)
foreach(lib BulletDynamics BulletCollision LinearMath)
  list(APPEND BULLET_LIBRARIES "${KESTREL_WEB_BULLET}/lib/lib${lib}.a")
endforeach()

# Dear ImGui from its source package, compiled here (stb's rect packer and TrueType
# reader are ImGui's own copies).
add_library(kestrel_web_imgui STATIC
  "${KESTREL_WEB_IMGUI}/imgui.cpp" "${KESTREL_WEB_IMGUI}/imgui_draw.cpp"
  "${KESTREL_WEB_IMGUI}/imgui_tables.cpp" "${KESTREL_WEB_IMGUI}/imgui_widgets.cpp")
# Included as <imgui.h> and as <imgui/imgui.h>, as on Debian.
target_include_directories(kestrel_web_imgui SYSTEM PUBLIC "${KESTREL_WEB_IMGUI}" "${KESTREL_WEB_IMGUI}/..")
add_library(PkgConfig::IMGUI ALIAS kestrel_web_imgui)

# emcc runs its JS optimiser under node, which needs Debian's node modules (acorn)
# whatever node is first on PATH.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
