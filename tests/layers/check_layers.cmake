# The layers' include folders let a layer's files reach only their own
# layer's headers and those below: for each layer, a file that includes a
# header of a higher layer must fail to compile, and one that includes a
# header of its own or a lower layer must compile.
#   cmake -DCOMPILER=... -DLAYERS=<build>/layers -DWORK=<scratch> [-DORDER=a,b,...] -P check_layers.cmake
# ORDER names the tree's layers from the bottom, with commas; without it,
# all four.
if(DEFINED ORDER)
  string(REPLACE "," ";" order "${ORDER}")
else()
  set(order zine80_machine zine80_console zine80_viewer zine80_pack)
endif()
foreach(layer ${order})
  if(NOT IS_DIRECTORY ${LAYERS}/${layer})
    message(FATAL_ERROR "${LAYERS} has no include folder for ${layer}: configure the tree first")
  endif()
endforeach()
set(header_zine80_machine "machine/machine.h")
set(header_zine80_console "console/console.h")
set(header_zine80_viewer "viewer/viewer.h;search/search.h;output/print_dialogue.h")
set(header_zine80_pack "pack/pack_command.h")

file(MAKE_DIRECTORY ${WORK})
set(failures "")
list(LENGTH order count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET order ${i} layer)
  # What this layer's files are compiled with: its folder and those below.
  set(flags "")
  foreach(j RANGE ${i})
    list(GET order ${j} below)
    list(APPEND flags "-I${LAYERS}/${below}")
  endforeach()
  foreach(k RANGE ${last})
    list(GET order ${k} other)
    foreach(header ${header_${other}})
      string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
      set(probe ${WORK}/${name}.cpp)
      file(WRITE ${probe} "#include \"${header}\"\n")
      execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${probe}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
      if(k GREATER i AND result EQUAL 0)
        string(APPEND failures "  ${layer} can include ${header}, a higher layer's header\n")
      elseif(NOT k GREATER i AND NOT result EQUAL 0)
        string(APPEND failures "  ${layer} cannot include ${header}, which it may\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "the layers' include folders do not hold:\n${failures}")
endif()
message(STATUS "${LAYERS}: every layer reaches its own and lower headers only")
