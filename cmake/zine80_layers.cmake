# The layer libraries, described once for both trees: the native tree
# (CMakeLists.txt) and the web tree (web/CMakeLists.txt, emscripten) include
# this file. Each source folder of a layer is exactly one library, globbed
# whole, so a new file in it needs no line here.
#
# The layers, from the bottom: machine (the PC and its front ends), console
# (the console services), viewer (viewer, search, output), pack (the
# builder, native only). Each is a library that links only the layer below
# it, and each sees only its own headers and those below: its include folder
# in the build tree links to its own source folders alone, so that a file
# that includes a higher layer's header does not build (tests/layers checks
# that it fails, in both trees).
get_filename_component(ZINE80_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(zine80_layer library)
  set(dir ${CMAKE_BINARY_DIR}/layers/${library})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${dir}/${folder})
      file(CREATE_LINK ${ZINE80_ROOT}/src/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${library} PUBLIC ${dir})
endfunction()

file(GLOB MACHINE_SOURCES CONFIGURE_DEPENDS ${ZINE80_ROOT}/src/machine/*.cpp)
add_library(zine80_machine STATIC ${MACHINE_SOURCES})
zine80_layer(zine80_machine machine)

file(GLOB CONSOLE_SOURCES CONFIGURE_DEPENDS ${ZINE80_ROOT}/src/console/*.cpp)
add_library(zine80_console STATIC ${CONSOLE_SOURCES})
zine80_layer(zine80_console console)
target_link_libraries(zine80_console PUBLIC zine80_machine)

file(GLOB VIEWER_SOURCES CONFIGURE_DEPENDS ${ZINE80_ROOT}/src/viewer/*.cpp
  ${ZINE80_ROOT}/src/search/*.cpp ${ZINE80_ROOT}/src/output/*.cpp)
add_library(zine80_viewer STATIC ${VIEWER_SOURCES})
zine80_layer(zine80_viewer viewer search output)
target_link_libraries(zine80_viewer PUBLIC zine80_console)

# The viewer's core as a whole: what a front end's program links.
add_library(zine80_core INTERFACE)
target_link_libraries(zine80_core INTERFACE zine80_viewer)

# The web PC's key table: the page uses it, the native tests check it. It
# turns DOM keys into the machine's key words and needs nothing above.
add_library(zine80_web_keys STATIC ${ZINE80_ROOT}/src/machine/web/dom_keys.cpp)
target_link_libraries(zine80_web_keys PUBLIC zine80_machine)

# The screen pictures' renderer with the glyph table `glyph_table` (a source
# file that the native tree makes from a console font). Like a layer, the
# pictures see only their own headers and the machine layer's below them,
# of which they take the screen's description (machine/screen.h): they know
# nothing of any PC or of the viewer.
function(zine80_pictures_library glyph_table)
  add_library(zine80_pictures STATIC ${ZINE80_ROOT}/src/pictures/screen_picture.cpp ${glyph_table})
  zine80_layer(zine80_pictures pictures)
  target_link_libraries(zine80_pictures PUBLIC zine80_machine)
endfunction()

# The web PC itself, on emscripten's runtime: the web tree alone has it.
if(EMSCRIPTEN)
  add_library(zine80_web_machine STATIC ${ZINE80_ROOT}/src/machine/web/web_machine.cpp)
  target_link_libraries(zine80_web_machine PUBLIC zine80_machine)
endif()
