# The packages `cpack` makes from this build (scripts/make-packages makes them all):
#   -G DEB   a Debian package installing under /usr (configure with
#            -DCMAKE_INSTALL_PREFIX=/usr -DORVANE_DEBIAN_PACKAGE=ON)
#   -G TGZ   the installed tree as a tarball (with -DORVANE_STATIC=ON it runs on any
#            Linux of its architecture)
#   -G ZIP   the Windows programs
#   --config CPackSourceConfig.cmake   the source tarball
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The orvane developers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings file installer and news file converter for a BBS news program")
set(CPACK_PACKAGE_DESCRIPTION
  "Two console programs that prepare the files a bulletin-board system's news
program reads from its directory: install shows a title screen with a color
chart, asks five display colors and a prompt text and writes the six-line
settings file TALVN.CFG; pervolt installs an ANSI screen file as the news file
by a rename that never replaces a file. Both show the PC's 80 x 25 color text
screen in any terminal, or plain text when output is not a terminal. The
programs are installed under /usr/libexec/orvane, off the PATH.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The architecture in Debian's words, for the package and the tarball's name.
if(WIN32)
  set(ORVANE_PACKAGE_ARCHITECTURE windows-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORVANE_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORVANE_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(ORVANE_PACKAGE_ARCHITECTURE armhf)
else()
  set(ORVANE_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-${ORVANE_PACKAGE_ARCHITECTURE})
else()
  set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-linux-${ORVANE_PACKAGE_ARCHITECTURE})
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVANE_PACKAGE_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_MAINTAINER}")
# Depends is computed when the package is made (cmake/OrvaneDepends.cmake): the
# C library version the programs need, read from the programs themselves, which
# works alike for the cross-built ones that dpkg-shlibdeps cannot look up.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/OrvaneCPackProject.cmake)
set(ORVANE_PACKAGED_PROGRAMS ${CMAKE_BINARY_DIR}/bin/installer ${CMAKE_BINARY_DIR}/bin/pervolt)
configure_file(${CMAKE_CURRENT_LIST_DIR}/OrvaneCPackProject.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-source)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/\\\\.cache/" "/Testing/" "compile_commands\\\\.json$")

include(CPack)
