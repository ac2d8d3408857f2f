# Run as a script: BUILD_DIR, PREFIX, READELF and the install directories
# LIBEXECDIR, MANDIR, BINDIR and SBINDIR come from the test's command line.
foreach(variable BUILD_DIR PREFIX READELF LIBEXECDIR MANDIR BINDIR SBINDIR)
  if(NOT ${variable})
    message(FATAL_ERROR "check_install_layout.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --strip
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path ${LIBEXECDIR}/orvane/install
             ${LIBEXECDIR}/orvane/pervolt
             ${MANDIR}/man1/orvane-install.1.gz
             ${MANDIR}/man1/orvane-pervolt.1.gz
             share/doc/orvane/LICENSE
             share/doc/orvane/CHANGELOG.md)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
# The commands on the PATH: relative links to the programs, which the tree takes
# along wherever it is installed.
foreach(program install pervolt)
  set(link ${PREFIX}/${BINDIR}/orvane-${program})
  if(NOT IS_SYMLINK ${link})
    message(FATAL_ERROR "no link ${BINDIR}/orvane-${program}")
  endif()
  file(READ_SYMLINK ${link} target)
  file(REAL_PATH ${link} resolved)
  file(REAL_PATH ${PREFIX}/${LIBEXECDIR}/orvane/${program} program_path)
  if(IS_ABSOLUTE ${target} OR NOT resolved STREQUAL program_path)
    message(FATAL_ERROR "${BINDIR}/orvane-${program} -> ${target}, not a relative link to the program")
  endif()
endforeach()
foreach(dir bin sbin ${BINDIR} ${SBINDIR})
  if(EXISTS ${PREFIX}/${dir}/install)
    message(FATAL_ERROR "a program named install landed on ${dir}/")
  endif()
endforeach()
# --strip strips both programs, the renamed installer too.
foreach(program install pervolt)
  execute_process(COMMAND ${READELF} -S ${PREFIX}/${LIBEXECDIR}/orvane/${program}
                  OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  if(sections MATCHES "\\.symtab")
    message(FATAL_ERROR "${program} was not stripped by cmake --install --strip")
  endif()
endforeach()
