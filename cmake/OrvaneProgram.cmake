# orvane_add_program(<target> OUTPUT_NAME <name> SOURCES <files...> LIBRARIES <libs...>)
#
# One of the two programs: built into bin/ of the build tree, with the C++ runtime
# linked in. Loading and relocating the shared runtime costs about 1.2 MB of peak
# memory and half a millisecond at every start. Not with the sanitizers, which
# replace the runtime's operator new and delete (a linked-in runtime would take them
# back), and only where the compiler driver has the options.
function(orvane_add_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  if(ORVANE_STATIC)
    # Everything linked in, the C library too: runs on any Linux of its architecture.
    target_link_options(${target} PRIVATE -static)
  elseif(NOT ORVANE_SANITIZE AND NOT MSVC AND NOT APPLE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
