# What both Windows toolchain files share, once they have set CMAKE_SYSTEM_PROCESSOR
# and ORVANE_MINGW_PREFIX (the triplet of Debian's mingw-w64 for that processor).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ORVANE_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_PREFIX}-windres)

# Headers and libraries from the cross environment only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
