# orvane_libc_depends(<variable> OBJDUMP <objdump> PROGRAMS <files...>)
#
# The Debian Depends of programs that link only the C library dynamically (the C++
# runtime is linked in): "libc6 (>= V)" with V the newest GLIBC_ symbol version any
# of them requires, as Debian's libc6 symbols file maps those versions. Read with
# the architecture's own objdump, so it works for cross-built programs too.
function(orvane_libc_depends into)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OBJDUMP" "PROGRAMS")
  set(newest 0)
  foreach(program IN LISTS arg_PROGRAMS)
    execute_process(COMMAND ${arg_OBJDUMP} -p ${program} OUTPUT_VARIABLE headers
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
    foreach(library IN LISTS needed)
      string(REGEX REPLACE "NEEDED +" "" library "${library}")
      if(NOT library MATCHES "^(libc|libm|ld-linux.*)\\.so")
        message(FATAL_ERROR "${program} needs ${library}, which the package does not depend on")
      endif()
    endforeach()
    string(REGEX MATCHALL "GLIBC_[0-9.]+" versions "${headers}")
    foreach(version IN LISTS versions)
      string(REPLACE "GLIBC_" "" version "${version}")
      if(version VERSION_GREATER newest)
        set(newest ${version})
      endif()
    endforeach()
  endforeach()
  if(newest VERSION_EQUAL 0)
    message(FATAL_ERROR "no C library version found in ${arg_PROGRAMS}")
  endif()
  set(${into} "libc6 (>= ${newest})" PARENT_SCOPE)
endfunction()
