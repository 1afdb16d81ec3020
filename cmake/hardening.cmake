# lptwatch runs with a capability that lets it read I/O ports, so it is built
# the way Debian builds a privileged tool, by every build of the project,
# whatever the build type: a stack protector for every function with a local
# array or address taken, the C library's checked string and I/O functions,
# control-flow protection, a position-independent executable, and every symbol
# bound at start-up so that the whole relocation table can be made read-only.
# Every library of the program's own code links this target publicly, so
# that each of its files, and every executable built of them, gets it.
# LPTWATCH.COM does not: it is real-mode assembly, with no C library and no
# loader.
add_library(lptwatch_hardening INTERFACE)
target_compile_options(lptwatch_hardening INTERFACE
  -fstack-protector-strong -fcf-protection -fPIE)
target_link_options(lptwatch_hardening INTERFACE -pie -Wl,-z,relro -Wl,-z,now)

# The checked functions wrap the C library's calls where the compiler knows
# the size of the buffer, which it works out only when it optimises. A build
# type whose flags leave optimisation off (Debug, or one of the user's own)
# gets -Og, the optimisation that keeps debugging as it is. Under the
# sanitizers the checks are left out: the checked functions would hide the
# accesses they make from AddressSanitizer, which checks them better.
if(NOT LPTWATCH_SANITIZE)
  if(CMAKE_CONFIGURATION_TYPES)
    set(configurations ${CMAKE_CONFIGURATION_TYPES})
  else()
    set(configurations ${CMAKE_BUILD_TYPE})
  endif()
  set(unoptimised)
  foreach(configuration IN LISTS configurations)
    string(TOUPPER "${configuration}" upper)
    # GCC follows the last -O; -O0 or none at all leaves the code unoptimised.
    string(REGEX MATCHALL "(^| )-O[^ ]*" levels
      "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}")
    list(POP_BACK levels level)
    if(NOT level OR level MATCHES "-O0$")
      list(APPEND unoptimised ${configuration})
    endif()
  endforeach()
  if(unoptimised)
    list(JOIN unoptimised "," unoptimised)
    target_compile_options(lptwatch_hardening INTERFACE $<$<CONFIG:${unoptimised}>:-Og>)
  endif()
  # Whatever level the compiler may define by itself gives way to this one.
  target_compile_options(lptwatch_hardening INTERFACE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
