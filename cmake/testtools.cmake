# What the tests and benchmarks build and run on beyond the programs, with the Debian package each
# comes from, so that a build without them says what to install: scripts/install-deps test
# installs them all, and the release preset builds everything else without any of them. The
# display tools (Xvfb, xdotool, tmux, Chromium, ...) are not asked for here: the tests that need
# them say so and are skipped where they are missing.
set(VUMO_MISSING_TEST_TOOLS "")
macro(vumo_missing what debian_packages)
  list(APPEND VUMO_MISSING_TEST_TOOLS "${what} (Debian's ${debian_packages})")
endmacro()
if(VUMO_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    vumo_missing(GoogleTest "libgtest-dev and libgmock-dev")
  endif()
  find_program(VUMO_LINTIAN lintian)
  if(NOT VUMO_LINTIAN)
    vumo_missing("lintian, for the package's test" lintian)
  endif()
  # The Python package's tests, and the export tests' reading back, on the interpreter it is for.
  if(VUMO_PYTHON_EXECUTABLE)
    foreach(module_package IN ITEMS pytest:python3-pytest PIL:python3-pil numpy:python3-numpy)
      string(REPLACE ":" ";" module_package ${module_package})
      list(GET module_package 0 module)
      list(GET module_package 1 package)
      execute_process(COMMAND ${VUMO_PYTHON_EXECUTABLE} -c "import ${module}" RESULT_VARIABLE failed
                      OUTPUT_QUIET ERROR_QUIET)
      if(failed)
        vumo_missing("Python's ${module}" ${package})
      endif()
    endforeach()
  endif()
endif()
if(VUMO_BENCH)
  find_package(benchmark CONFIG QUIET)
  if(NOT benchmark_FOUND)
    vumo_missing("Google Benchmark" libbenchmark-dev)
  endif()
endif()
if(VUMO_MISSING_TEST_TOOLS)
  list(JOIN VUMO_MISSING_TEST_TOOLS ", " missing)
  message(FATAL_ERROR "The tests and benchmarks need what is not installed here: ${missing}. "
                      "scripts/install-deps test installs every test tool; cmake --preset release "
                      "builds everything else without them.")
endif()
