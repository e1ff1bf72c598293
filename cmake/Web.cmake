# The browser build with Debian's emscripten, offline: its frozen cache ships
# every system library, and no port (SDL, libpng, zlib) is ever used.

# emcc's JavaScript optimizer needs Debian's acorn, which node does not
# search by itself.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The game ends through a thrown ProgramEnd; emscripten leaves exceptions
# out unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# cxxopts and inih's ini.h: Debian's copies, each seen alone, so that none of
# the system's other headers can reach the browser build. inih's parser is
# built for the browser from src/platform/web (Debian ships it for this
# machine only).
set(escadrille_third_party_dir ${CMAKE_BINARY_DIR}/third_party)
configure_file(/usr/include/cxxopts.hpp ${escadrille_third_party_dir}/cxxopts.hpp COPYONLY)
configure_file(/usr/include/ini.h ${escadrille_third_party_dir}/ini.h COPYONLY)
add_library(escadrille_cxxopts INTERFACE)
target_include_directories(escadrille_cxxopts SYSTEM INTERFACE ${escadrille_third_party_dir})
add_library(cxxopts::cxxopts ALIAS escadrille_cxxopts)
add_library(escadrille_inih STATIC ${PROJECT_SOURCE_DIR}/src/platform/web/ini_parse_stream.cpp)
target_include_directories(escadrille_inih SYSTEM PUBLIC ${escadrille_third_party_dir})
add_library(PkgConfig::INIH ALIAS escadrille_inih)

# The folder served as the page: index.html, the module's .js and .wasm, and
# the pictures packed in its .data.
set(ESCADRILLE_WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)

set(escadrille_picture_names tarvik.pcx title.pcx vq.pcx image1.pcx image2.pcx image3.pcx
                             thanks.pcx)

# The game as a module the page (or node) instantiates: createEscadrille(options).
# Its blocking waits sleep through ASYNCIFY; its pictures are in /data, the
# score file in /save (IndexedDB, mounted by the page).
function(escadrille_web_module target)
  set(pictures)
  set(preloads)
  foreach(name ${escadrille_picture_names})
    list(APPEND pictures ${ESCADRILLE_PLAY_DIR}/${name})
    list(APPEND preloads "--preload-file=${ESCADRILLE_PLAY_DIR}/${name}@/data/${name}")
  endforeach()
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sMODULARIZE=1 -sEXPORT_NAME=createEscadrille -sENVIRONMENT=web,node
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,NODEFS,addRunDependency,removeRunDependency
    -lidbfs.js -lnodefs.js ${preloads})
  set_target_properties(${target} PROPERTIES
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${ESCADRILLE_WEB_SITE_DIR}
    LINK_DEPENDS "${pictures}")
endfunction()
