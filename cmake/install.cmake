# What cmake --install puts where, in the places GNUInstallDirs names:
#   bin/                      vumo, vumo-fliwrite, vumo-fliexport, vumo-fliinfo
#   lib/ARCH/                 libvumo_animation.a, libvumo_flierr.a, libvumo_fli.a, libvumo_pc.a,
#                             libvumo_machine.a, libvumo_decoder.a,
#                             libvumo_format.a, libvumo_hostio.a
#   lib/ARCH/cmake/vumo/      the package: find_package(vumo) gives vumo::animation and vumo::fli
#   lib/ARCH/pkgconfig/vumo.pc  the same libraries for pkg-config
#   include/vumo/             the public headers, in their folders (animation/, fli/, pc/, machine/,
#                             format/)
#   share/man/man1/           vumo.1.gz, vumo-fliwrite.1.gz, vumo-fliexport.1.gz, vumo-fliinfo.1.gz
#   share/vumo/demo.fli       the demo animation
#   share/doc/vumo/           README.md, library.md, changelog.gz (CHANGELOG.md), and for the package copyright
#                             and changelog.Debian.gz (ARCH: the multiarch folder, x86_64-linux-gnu)
#   lib/python3.X/dist-packages/vumo/  the Python package, where Python and pybind11 were found
#                             (lib/python3/dist-packages/vumo/ under /usr: see below)
# The libraries, vumo.pc and the CMake package go into the multiarch folder where the system has
# one (lib/x86_64-linux-gnu on Debian, under /usr and /usr/local alike, where pkg-config and
# find_package look), so that the package may be installed beside another architecture's.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VUMO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vumo)
set(VUMO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/vumo)

install(TARGETS vumo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(VUMO_TOOLS)
  install(TARGETS vumo-fliwrite vumo-fliexport vumo-fliinfo vumo-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The library: the decoding API (vumo::animation) over the three layers under the player, and
# the player's table of messages. Users name vumo::animation, or vumo::fli for the PC-level API,
# and get the layers below with it. The warnings the project builds with are its own business:
# the libraries link them only inside this build, so the package exports no such target.
set_target_properties(vumo_animation PROPERTIES EXPORT_NAME animation)
set_target_properties(vumo_flierr PROPERTIES EXPORT_NAME flierr)
set_target_properties(vumo_fli PROPERTIES EXPORT_NAME fli)
set_target_properties(vumo_pc PROPERTIES EXPORT_NAME pc)
set_target_properties(vumo_machine PROPERTIES EXPORT_NAME machine)
set_target_properties(vumo_decoder PROPERTIES EXPORT_NAME decoder)
set_target_properties(vumo_format PROPERTIES EXPORT_NAME format)
set_target_properties(vumo_hostio PROPERTIES EXPORT_NAME hostio)
# The headers use C++20 (concepts, std::span), so a user's build must too.
target_compile_features(vumo_machine INTERFACE cxx_std_20)
install(TARGETS vumo_animation vumo_flierr vumo_fli vumo_pc vumo_machine vumo_decoder vumo_format vumo_hostio EXPORT vumoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${VUMO_INSTALL_INCLUDEDIR})

# The headers a developer includes (see docs/library.md), then those they include in turn.
set(VUMO_PUBLIC_HEADERS
  animation/animation.h player/flierr.h
  fli/errval.h fli/flirecs.h fli/openfli.h fli/flinext.h fli/fliuntil.h fli/flionce.h
  pc/pctypes.h pc/vgavars.h pc/dosfile.h
  machine/headlesspc.h machine/cpu.h)
set(VUMO_SUPPORT_HEADERS
  machine/dac.h machine/dos.h machine/far.h machine/headless.h machine/heap.h machine/hostfile.h
  machine/machine.h machine/machinetime.h machine/memory.h machine/monitor.h machine/pit.h machine/record.h machine/timebase.h
  decoder/frame.h decoder/decoder.h decoder/walk.h
  format/bytes.h format/records.h format/status.h format/colour.h format/colorpackets.h format/reader.h format/units.h)
foreach(header IN LISTS VUMO_PUBLIC_HEADERS VUMO_SUPPORT_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${VUMO_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(EXPORT vumoTargets NAMESPACE vumo:: DESTINATION ${VUMO_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vumoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vumoConfig.cmake INSTALL_DESTINATION ${VUMO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vumoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vumoConfig.cmake ${PROJECT_BINARY_DIR}/vumoConfigVersion.cmake
  DESTINATION ${VUMO_INSTALL_CMAKEDIR})

# vumo.pc finds the prefix from where it lies, so an installed tree may be moved or installed
# with cmake --install --prefix.
file(RELATIVE_PATH VUMO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VUMO_PC_TO_PREFIX ${VUMO_PC_TO_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/vumo.pc.in ${PROJECT_BINARY_DIR}/vumo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vumo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# gzip -9n, as Debian has man pages and changelogs: no name or time inside, so that the same page
# gives the same bytes in every build.
find_program(VUMO_GZIP gzip REQUIRED)
function(vumo_gzip source output)
  add_custom_command(OUTPUT ${output} COMMAND sh -c "\"$1\" -9nc \"$2\" >\"$3\"" sh ${VUMO_GZIP} ${source} ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
# A man page (docs/NAME.1), compressed into share/man/man1/.
function(vumo_install_man_page name)
  vumo_gzip(${PROJECT_SOURCE_DIR}/docs/${name} ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_target(vumo_man_${name} ALL DEPENDS ${PROJECT_BINARY_DIR}/man/${name}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
vumo_install_man_page(vumo.1)
if(VUMO_TOOLS)
  vumo_install_man_page(vumo-fliwrite.1)
  vumo_install_man_page(vumo-fliexport.1)
  vumo_install_man_page(vumo-fliinfo.1)
  vumo_install_man_page(vumo-view.1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/samples/demo.fli DESTINATION ${CMAKE_INSTALL_DATADIR}/vumo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/library.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# CHANGELOG.md as Debian names a project's own changelog: changelog.gz.
vumo_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(vumo_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Python package, where it was built (python/), in the folder that Debian's interpreter of that
# version searches for the prefix given at install time (cmake --install --prefix, cpack's /usr):
# /usr/lib/python3/dist-packages, the Debian package's place, for /usr; for /usr/local and any
# other prefix PREFIX/lib/python3.X/dist-packages, the version's own folder, which /usr/bin/python3
# searches for /usr/local (its lib/python3/dist-packages it does not) and which any other prefix
# names in PYTHONPATH. The module is stripped there: its debugging sections are most of its size.
if(TARGET vumo_python)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(VUMO_PYTHON_INSTALL_DIR lib/python3/dist-packages/vumo)
    else()
      set(VUMO_PYTHON_INSTALL_DIR lib/python${VUMO_PYTHON_VERSION}/dist-packages/vumo)
    endif()")
  install(TARGETS vumo_python LIBRARY DESTINATION \${VUMO_PYTHON_INSTALL_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/python/vumo/__init__.py ${PROJECT_SOURCE_DIR}/python/vumo/pillow.py
    DESTINATION \${VUMO_PYTHON_INSTALL_DIR})
  if(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${VUMO_PYTHON_INSTALL_DIR}/$<TARGET_FILE_NAME:vumo_python>\"
      COMMAND_ERROR_IS_FATAL ANY)")
  endif()
endif()
