# What the tests and benchmarks build on beyond the programs, with the Debian package each comes
# from, so that a build without them says what to install: scripts/install-deps test installs
# them all, and the release preset builds everything else without any of them.
function(vumo_require_test_package package debian_packages)
  find_package(${package} QUIET ${ARGN})
  if(NOT ${package}_FOUND)
    message(FATAL_ERROR "${package} was not found: the tests and benchmarks need Debian's ${debian_packages} "
                        "(scripts/install-deps test installs every test tool). "
                        "To build without tests: cmake --preset release")
  endif()
endfunction()
if(VUMO_TESTS)
  vumo_require_test_package(GTest "libgtest-dev and libgmock-dev")
endif()
if(VUMO_BENCH)
  vumo_require_test_package(benchmark libbenchmark-dev CONFIG)
endif()
