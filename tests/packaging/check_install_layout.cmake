file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
include(GNUInstallDirs)
foreach(path ${CMAKE_INSTALL_LIBEXECDIR}/orvane/install
             ${CMAKE_INSTALL_LIBEXECDIR}/orvane/pervolt
             ${CMAKE_INSTALL_MANDIR}/man1/orvane-install.1
             ${CMAKE_INSTALL_MANDIR}/man1/orvane-pervolt.1)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
foreach(dir bin sbin ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_SBINDIR})
  if(EXISTS ${PREFIX}/${dir}/install)
    message(FATAL_ERROR "a program named install landed on ${dir}/")
  endif()
endforeach()
