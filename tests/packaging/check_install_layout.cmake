# Run as a script: BUILD_DIR, PREFIX and the install directories LIBEXECDIR,
# MANDIR, BINDIR and SBINDIR come from the test's command line.
foreach(variable BUILD_DIR PREFIX LIBEXECDIR MANDIR BINDIR SBINDIR)
  if(NOT ${variable})
    message(FATAL_ERROR "check_install_layout.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path ${LIBEXECDIR}/orvane/install
             ${LIBEXECDIR}/orvane/pervolt
             ${MANDIR}/man1/orvane-install.1
             ${MANDIR}/man1/orvane-pervolt.1)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
foreach(dir bin sbin ${BINDIR} ${SBINDIR})
  if(EXISTS ${PREFIX}/${dir}/install)
    message(FATAL_ERROR "a program named install landed on ${dir}/")
  endif()
endforeach()
