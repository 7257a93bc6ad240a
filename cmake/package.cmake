# cpack -G DEB: one Debian package of everything cmake --install puts in place (the player, the
# two tools, the libraries, their headers and CMake and pkg-config files, the man pages, the
# demo), installed under /usr. dpkg-shlibdeps finds the runtime dependencies from the
# programs' own links, so the package asks for exactly the shared libraries they use.
set(CPACK_PACKAGE_NAME vumo)
set(CPACK_PACKAGE_VENDOR "the vumo developers")
set(CPACK_PACKAGE_CONTACT "the vumo developers <vumo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FLI animation player, converter and decoding library")
set(CPACK_PACKAGE_DESCRIPTION "vumo plays FLI animations (320 x 200 pixels, 256 colours) as they \
played on a PC with a VGA in mode 13h, in a window or in the terminal. vumo-fliwrite makes FLI \
files from PNG pictures, and vumo-fliexport converts them to animated GIF, animated WebP or PNG \
frames. The static libraries and headers let programs decode FLI files themselves, and the \
Python package vumo (with a Pillow plugin, vumo.pillow) lets Python programs do the same.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python package is built for one Python; the rest of the package works without it.
if(TARGET vumo_python)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${VUMO_PYTHON_RECOMMENDS}")
endif()

include(CPack)
