# orvane_add_program(<target> OUTPUT_NAME <name> SOURCES <files...> LIBRARIES <libs...>)
#
# One of the two programs: built into bin/ of the build tree, linked one of three
# ways:
# - ORVANE_STATIC: everything linked in, the C library too, hardened as below; it
#   runs on any Linux of its architecture (the tarballs).
# - ORVANE_STATIC_CXX_RUNTIME (the default): the C++ runtime linked in. Loading and
#   relocating the shared runtime costs about 1.2 MB of peak memory and half a
#   millisecond at every start. Not with the sanitizers, which replace the runtime's
#   operator new and delete (a linked-in runtime would take them back).
# - otherwise the C++ runtime shared, as a distribution wants it (the Debian
#   packages).

include(CheckCXXSourceCompiles)

# A fully static program gets no distribution's flags, so it is hardened here:
# stack protector, fortified calls (which need optimisation), a static PIE where the
# toolchain has one (an address-randomised program; 32-bit ARM's C library has
# none), full RELRO. ORVANE_STATIC_LINK_OPTIONS is that link, which the benchmarks'
# static programs use too.
set(ORVANE_STATIC_LINK_OPTIONS "")
if(NOT WIN32 AND NOT ORVANE_SANITIZE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  check_cxx_source_compiles("int main() { return 0; }" ORVANE_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_FLAGS)
  if(ORVANE_HAVE_STATIC_PIE)
    set(ORVANE_STATIC_LINK_OPTIONS -static-pie)
  else()
    set(ORVANE_STATIC_LINK_OPTIONS -static)
  endif()
  # --gc-sections: a static PIE relocates every pointer it holds at start, so each
  # unused piece of the runtimes left in costs pages; without them it starts as
  # small as the plain static program did.
  list(APPEND ORVANE_STATIC_LINK_OPTIONS -Wl,-z,relro,-z,now -Wl,--gc-sections)
endif()
if(ORVANE_STATIC)
  add_compile_options(-fstack-protector-strong $<$<BOOL:${ORVANE_HAVE_STATIC_PIE}>:-fPIE>
                      -ffunction-sections -fdata-sections)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
# The Windows programs likewise get no distribution's flags: the same stack
# protector and fortified calls (mingw-w64 links their checks in with -static); the
# linker already makes them address-randomised (DYNAMIC_BASE, HIGH_ENTROPY_VA) and
# not executable where they hold data (NX_COMPAT).
if(WIN32)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)  # links the checks' library
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()

function(orvane_add_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_NAME" "SOURCES;LIBRARIES")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  if(ORVANE_STATIC)
    target_link_options(${target} PRIVATE ${ORVANE_STATIC_LINK_OPTIONS})
  elseif(ORVANE_STATIC_CXX_RUNTIME AND NOT ORVANE_SANITIZE AND NOT MSVC AND NOT APPLE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
