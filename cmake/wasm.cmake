# The phone build (preset `wasm`, Debian's emscripten): the header-only libraries the native
# build finds as packages are taken from the system's include folder one by one (never the
# whole folder, whose C library headers are not the module's); libcurl is only compiled
# against, never loaded, so a fetch goes to the browser's fetch instead (hosts/wasm).
set(WASM_HEADERS ${PROJECT_BINARY_DIR}/wasm-headers)
file(MAKE_DIRECTORY ${WASM_HEADERS})
foreach(header nlohmann CLI readline httplib.h x86_64-linux-gnu/curl)
  get_filename_component(name ${header} NAME)
  find_path(found_${name} ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(CREATE_LINK ${found_${name}}/${header} ${WASM_HEADERS}/${name} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WASM_HEADERS})
add_library(CURL::libcurl INTERFACE IMPORTED)
target_include_directories(CURL::libcurl SYSTEM INTERFACE ${WASM_HEADERS})
add_library(Threads::Threads INTERFACE IMPORTED)

# The toolchain's C++ library lacks a few C++20 pieces: hosts/wasm/compat.hpp comes first in
# every file, and <coroutine> and <linux/openat2.h> are empty headers beside it (compat.hpp
# has what they hold).
set(WASM_COMPAT ${PROJECT_BINARY_DIR}/wasm-compat)
foreach(header coroutine linux/openat2.h)
  file(WRITE ${WASM_COMPAT}/${header} "#pragma once\n// hosts/wasm/compat.hpp, included first, has it\n")
endforeach()
add_compile_options(-include ${PROJECT_SOURCE_DIR}/hosts/wasm/compat.hpp -fexceptions)
include_directories(SYSTEM ${WASM_COMPAT})
add_link_options(-fexceptions)

# emscripten's JavaScript optimiser needs acorn, which Debian's node-acorn keeps in
# /usr/share/nodejs (not on node's own path).
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
