# AddressSanitizer and UndefinedBehaviorSanitizer for the C++ code: the Linux
# program, its test build and the test harnesses. Every such target gets them
# through the libraries it is made of (lptwatch_linux_platform, and the test
# trees' lptwatch_behaviours and lptwatch_pty link this target publicly).
# LPTWATCH.COM does not: it is real-mode assembly with no runtime for a
# sanitizer to live in, and its harness, which is C++ and is sanitized, runs
# it in an emulator.
option(LPTWATCH_SANITIZE "Build the C++ code with AddressSanitizer and UBSan" OFF)

add_library(lptwatch_sanitizers INTERFACE)
if(LPTWATCH_SANITIZE)
  # Not recoverable: a report ends the program, so that no test passes by it.
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
  # GCC warns that it cannot see variables initialised once the sanitizers'
  # checks are woven in (its manual says so of -fsanitize=address); the
  # ordinary build keeps the warning.
  target_compile_options(lptwatch_sanitizers INTERFACE
    ${sanitizer_flags} -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  target_link_options(lptwatch_sanitizers INTERFACE ${sanitizer_flags})
endif()
