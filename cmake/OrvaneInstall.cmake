# What `cmake --install` puts in place, and so what every package holds.
#
# POSIX: the programs under libexec/orvane/ as install and pervolt, never onto the
# PATH under those names, where a program named install would hide the system's own
# install command; on the PATH the commands orvane-install and orvane-pervolt, links
# to them; the manual pages, made here with the real installed paths and
# compressed; the licence, the changelog and the README (unless ORVANE_INSTALL_DOCS
# is off: a distribution's packaging puts its own there). Windows: the two programs
# with the licence and changelog beside them.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS installer pervolt RUNTIME DESTINATION .)
  install(FILES LICENSE CHANGELOG.md README.md DESTINATION .)
  return()
endif()

set(ORVANE_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/orvane)
install(TARGETS pervolt RUNTIME DESTINATION ${ORVANE_PROGRAM_DIR})
# The installer target cannot be named install (CMake's own target), and
# install(TARGETS) cannot rename: it is installed as a program under its real name
# and stripped here when --strip asks for it, as install(TARGETS) strips pervolt.
install(PROGRAMS $<TARGET_FILE:installer> DESTINATION ${ORVANE_PROGRAM_DIR} RENAME install)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORVANE_PROGRAM_DIR}/install\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The commands: relative links (the tree can be moved, or installed under another
# prefix with cmake --install --prefix), made here and installed as links.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/commands)
foreach(program install pervolt)
  file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ORVANE_PROGRAM_DIR}/${program})
  file(CREATE_LINK ${link_target} ${CMAKE_BINARY_DIR}/commands/orvane-${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/commands/orvane-${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# The manual pages name the directories the programs and commands are really
# installed in.
set(ORVANE_PROGRAM_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/orvane)
set(ORVANE_COMMAND_DIR ${CMAKE_INSTALL_FULL_BINDIR})
find_program(ORVANE_GZIP gzip REQUIRED)
set(man_pages "")
foreach(page orvane-install orvane-pervolt)
  configure_file(man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  # -n: no name or time stamp inside, so the same source gives the same package.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${ORVANE_GZIP} -9nc ${CMAKE_BINARY_DIR}/man/${page}.1 > ${CMAKE_BINARY_DIR}/man/${page}.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing ${page}.1")
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(ORVANE_INSTALL_DOCS)
  install(FILES LICENSE CHANGELOG.md README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvane)
endif()
