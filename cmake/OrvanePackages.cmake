# The packages `cpack` makes from this build (scripts/make-packages makes every
# release file; the Debian packages come from debian/, the source tarball from git):
#   -G TGZ   the installed tree as a tarball (with -DORVANE_STATIC=ON it runs on any
#            Linux of its architecture); the build's `package` target makes it
#   -G ZIP   the Windows programs; `package` there
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The orvane developers")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings file installer and news file converter for a BBS news program")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()

# The architecture in Debian's words, for the tarball's name.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ORVANE_PACKAGE_ARCHITECTURE windows-x86)  # 32-bit Windows, where NTVDM runs DOS programs
elseif(WIN32)
  set(ORVANE_PACKAGE_ARCHITECTURE windows-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ORVANE_PACKAGE_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORVANE_PACKAGE_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm" AND ORVANE_CROSS_TRIPLE MATCHES "gnueabi$")
  set(ORVANE_PACKAGE_ARCHITECTURE armel)  # soft-float EABI, ARMv5TE and newer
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

# `package_source` tars the work tree as it stands; a release's source tarball is
# `git archive` of its commit instead (scripts/make-packages), which holds only what
# is committed.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-work-tree)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/\\\\.cache/" "/Testing/" "compile_commands\\\\.json$")

include(CPack)
