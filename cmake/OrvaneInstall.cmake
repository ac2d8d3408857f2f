# What `cmake --install` puts in place, and so what every package holds.
#
# POSIX: the programs under libexec/orvane/, never onto the PATH, where a program
# named install would hide the system's own install command; the manual pages,
# made here with the real installed paths and compressed; the licence and the
# changelog. Windows: the two programs with the licence and changelog beside them.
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

# The manual pages name the directory the programs are really installed in.
set(ORVANE_PROGRAM_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/orvane)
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

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/orvane)
if(ORVANE_DEBIAN_PACKAGE)
  # Debian's places: the licence inside the machine-readable copyright file, the
  # release notes as a Debian changelog, both made from the files beside this one.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(STRIP "${license_text}" license_text)
  string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REGEX REPLACE "\n" "\n " license_text "${license_text}")
  configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
  # The release's date, never the build's.
  execute_process(COMMAND date -u -R -d "${ORVANE_RELEASE_DATE} 12:00:00"
                  OUTPUT_VARIABLE ORVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  configure_file(cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
    COMMAND ${ORVANE_GZIP} -9nc ${CMAKE_BINARY_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
  add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${doc_dir})
else()
  install(FILES LICENSE CHANGELOG.md README.md DESTINATION ${doc_dir})
endif()
