# The web build (scripts/web.sh configures it through emcmake): the same engine and game compiled to
# WebAssembly. Header-only libraries come from the machine's own Debian packages through a folder of
# links (the host's /usr/include itself would bring the host's C library along); Bullet is built
# from Debian's source by scripts/web.sh; OpenAL is the toolchain's own, on Web Audio.
#
# Window, input and audio device: a small platform layer on the toolchain's html5.h rather than
# SDL2 compiled for the browser. The browser already is the window system: touch and mouse events,
# the page's visibility, the device pixel ratio and the WebGL 2 context are each one call away, and
# going straight to them keeps the primary finger, the page's scroll and zoom, and the canvas size
# in our hands instead of behind a second event translation. It also keeps a whole C library out of
# the download. The one thing SDL did beyond the window on the desktop, reading WAV files, is a
# short reader of our own in engine/audio/web/.
set(BD_WEB_BULLET "" CACHE PATH "Where scripts/web.sh installed Bullet for wasm")
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "BD_PLATFORM=web needs the emscripten toolchain: use scripts/web.sh")
endif()

set(headers "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${headers}")
foreach(entry nlohmann glm stb tiny_gltf.h)
  if(NOT EXISTS "${headers}/${entry}")
    file(CREATE_LINK "/usr/include/${entry}" "${headers}/${entry}" SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${headers}")
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE "${headers}")
include_directories(SYSTEM "${headers}")

set(BULLET_INCLUDE_DIRS "${BD_WEB_BULLET}/include/bullet")
set(BULLET_LIBRARIES "${BD_WEB_BULLET}/lib/libBulletDynamics.a" "${BD_WEB_BULLET}/lib/libBulletCollision.a"
    "${BD_WEB_BULLET}/lib/libLinearMath.a")

set(BD_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
if(NOT EXISTS "${BD_WEB_FONT}")
  message(FATAL_ERROR "${BD_WEB_FONT} is missing: scripts/deps.sh installs fonts-dejavu-core")
endif()

set(BD_WINDOW_LIBS "")
set(BD_GL_LIBS "")
set(BD_AUDIO_LIBS "-lopenal")

# A throw must be caught, not abort the page.
add_compile_options(-fwasm-exceptions)
# The toolchain's clang warns that its libc++'s experimental coroutines will go; they are what it has.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM blocks name their arguments $0, $1...
add_compile_options(-Wno-dollar-in-identifier-extension)
add_link_options(-fwasm-exceptions)

# Links a program for the page (kind "page") or for node ("node", headless: its GL calls are
# linked but never made).
function(bd_web_link target kind)
  set(common -fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -lopenal -sMIN_WEBGL_VERSION=2
      -sMAX_WEBGL_VERSION=2)
  if(kind STREQUAL "node")
    # Node sees the real file system, so content, --prefs, --trace and --dump paths work as on
    # the desktop, and the exit status is the process's.
    target_link_options(${target} PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
      "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString']")
  else()
    # Content goes into brawn-dash.data once, fetched beside the wasm with the page's progress bar;
    # the preferences live on IDBFS, mirrored by the page (web/brawn-dash-page.js).
    target_link_options(${target} PRIVATE ${common} -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js -sFORCE_FILESYSTEM=1
      "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','FS','IDBFS','ccall','addRunDependency','removeRunDependency']"
      "-sEXPORTED_FUNCTIONS=['_main','_brawn_dump']"
      "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
      # The desktop reads the UI font from the system's fonts-dejavu-core; the page carries a copy
      # at the same path.
      "SHELL:--preload-file ${BD_WEB_FONT}@${BD_WEB_FONT}")
    file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files})
  endif()
endfunction()
