# The web edition from the native tree: when emscripten is installed, the
# web tree (web/ inside this tree's folder, `make web`) is configured and
# built with the glyph table this tree made, its page is copied beside the
# builder, and the two issues are packed into pages of their own:
# build/zine80.html and build/zine80-demo.html. Not in the sanitizer and
# fuzz trees, which need no second copy of the page.
find_program(ZINE80_EMCMAKE emcmake)
find_program(ZINE80_EMXX em++)
set(ZINE80_WEB_TREE ${CMAKE_BINARY_DIR}/web)
set(ZINE80_WEB OFF)
get_target_property(zine80_picture_sources zine80_pictures SOURCES)
list(FILTER zine80_picture_sources INCLUDE REGEX "glyph_table\\.cpp$")
if(ZINE80_SANITIZE OR ZINE80_FUZZ)
  # The plain tree builds the page.
elseif(NOT ZINE80_EMCMAKE OR NOT ZINE80_EMXX)
  message(STATUS "zine80: no emscripten (em++): the web edition is left out "
                 "(apt-get install emscripten to build it)")
elseif(NOT zine80_picture_sources)
  message(STATUS "zine80: no console font, so no glyphs: the web edition is left out")
else()
  set(ZINE80_WEB ON)
  set(zine80_glyph_table ${zine80_picture_sources})
  set(ZINE80_PAGE ${CMAKE_BINARY_DIR}/zine80-page.html)
  # The web tree is a tree of its own (another compiler), configured once
  # and then built by its own build tool at every build of this tree, which
  # finds what changed. Under make it is a sub-make, so that it shares this
  # build's job slots.
  if(CMAKE_GENERATOR MATCHES "Make")
    set(zine80_web_build $(MAKE))
  else()
    set(zine80_web_build ${CMAKE_COMMAND} --build ${ZINE80_WEB_TREE})
  endif()
  include(ExternalProject)
  # emscripten's optimiser needs Debian's node modules (acorn); the web tree
  # sets them for its own links.
  ExternalProject_Add(zine80_web_tree
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/web
    BINARY_DIR ${ZINE80_WEB_TREE}
    PREFIX ${ZINE80_WEB_TREE}/steps
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
      ${ZINE80_EMCMAKE} ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/web -B ${ZINE80_WEB_TREE}
      -G ${CMAKE_GENERATOR} -DZINE80_GLYPH_TABLE=${zine80_glyph_table}
    BUILD_COMMAND ${zine80_web_build}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZINE80_WEB_TREE}/zine80-page.html ${ZINE80_PAGE}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ZINE80_PAGE} ${ZINE80_WEB_TREE}/zine80-studio-builder.js
      ${ZINE80_WEB_TREE}/zine80-studio-builder.wasm
    INSTALL_COMMAND ""
    DEPENDS zine80_pictures)
  add_custom_target(web-page ALL)
  add_dependencies(web-page zine80_web_tree)
  # Packs `source` into a copy of the page, as build/`output`.
  function(zine80_pack_page output source)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${output}
      COMMAND zine80-pack --html --page ${ZINE80_PAGE} ${source} -o ${CMAKE_BINARY_DIR}/${output}
      DEPENDS zine80-pack ${ZINE80_PAGE} ${source}
      COMMENT "Packing ${source} into ${output}"
      VERBATIM)
    add_custom_target(${output}-page ALL DEPENDS ${CMAKE_BINARY_DIR}/${output})
    # One target makes the page: the packing targets wait for it.
    add_dependencies(${output}-page web-page)
  endfunction()
  zine80_pack_page(zine80.html ${ZINE80_ISSUE_SOURCE})
  zine80_pack_page(zine80-demo.html ${ZINE80_DEMO_SOURCE})
  # The studio: the builder of the web tree with the page and the Linux
  # reader that it copies, in one page, build/zine80-studio.html.
  set(ZINE80_STUDIO ${CMAKE_BINARY_DIR}/zine80-studio.html)
  set(zine80_studio_app ${CMAKE_SOURCE_DIR}/apps/zine80-studio)
  add_custom_command(OUTPUT ${ZINE80_STUDIO}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web/make_studio.py
      --js ${ZINE80_WEB_TREE}/zine80-studio-builder.js --wasm ${ZINE80_WEB_TREE}/zine80-studio-builder.wasm
      --edition ${ZINE80_PAGE} --reader $<TARGET_FILE:zine80-viewer>
      --page ${zine80_studio_app}/studio.html --script ${zine80_studio_app}/studio.js
      --help-text ${CMAKE_SOURCE_DIR}/docs/source-format.md --template ${zine80_studio_app}/new-issue.txt
      -o ${ZINE80_STUDIO}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/web/make_studio.py ${ZINE80_WEB_TREE}/zine80-studio-builder.js
      ${ZINE80_WEB_TREE}/zine80-studio-builder.wasm ${ZINE80_PAGE} zine80-viewer
      ${zine80_studio_app}/studio.html ${zine80_studio_app}/studio.js
      ${CMAKE_SOURCE_DIR}/docs/source-format.md ${zine80_studio_app}/new-issue.txt
    COMMENT "Making the studio zine80-studio.html"
    VERBATIM)
  add_custom_target(zine80-studio.html-page ALL DEPENDS ${ZINE80_STUDIO})
  add_dependencies(zine80-studio.html-page web-page)
  install(FILES ${ZINE80_PAGE} ${ZINE80_STUDIO} DESTINATION share/zine80)
endif()

# The page in headless chromium against the simulated PC (tests/web).
find_program(ZINE80_CHROMIUM NAMES chromium chromium-browser)
if(ZINE80_WEB AND ZINE80_TESTS AND ZINE80_CHROMIUM)
  add_test(NAME web_page COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/web/page_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(web_page PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  add_test(NAME web_studio COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/web/studio_test.py ${CMAKE_BINARY_DIR})
  set_tests_properties(web_studio PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
elseif(ZINE80_WEB AND ZINE80_TESTS)
  message(STATUS "zine80: no chromium: the web edition's tests in a browser are left out")
endif()
