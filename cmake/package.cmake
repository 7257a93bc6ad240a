# cpack -G DEB: one Debian package of everything cmake --install puts in place (the player, the
# two tools, the libraries, their headers and CMake and pkg-config files, the man pages, the
# demo, the Python package), installed under /usr. dpkg-shlibdeps finds the runtime dependencies
# from the programs' own links, so the package asks for exactly the shared libraries they use.
# Beside them, what Debian asks of every package: the machine-readable copyright and the
# changelog in /usr/share/doc/vumo/, man pages compressed, and a prerm that takes away what
# Python wrote beside the package's modules.

# Who answers for the package, and where the project lives. The maintainer defaults to the person
# building it, as Debian's own tools find them (DEBFULLNAME and DEBEMAIL, else git's user).
function(vumo_default_maintainer out)
  set(name "$ENV{DEBFULLNAME}")
  set(email "$ENV{DEBEMAIL}")
  find_program(VUMO_GIT git)
  if(VUMO_GIT AND (name STREQUAL "" OR email STREQUAL ""))
    execute_process(COMMAND ${VUMO_GIT} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${VUMO_GIT} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(name STREQUAL "")
      set(name "${git_name}")
    endif()
    if(email STREQUAL "")
      set(email "${git_email}")
    endif()
  endif()
  if(name STREQUAL "")
    set(name "the vumo authors")
  endif()
  if(email STREQUAL "")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "${name} <${email}>" PARENT_SCOPE)
  endif()
endfunction()
vumo_default_maintainer(VUMO_DEFAULT_MAINTAINER)
set(VUMO_PACKAGE_MAINTAINER "${VUMO_DEFAULT_MAINTAINER}" CACHE STRING
    "The Debian package's maintainer, as NAME <EMAIL> (default: DEBFULLNAME and DEBEMAIL, else git's user)")
set(VUMO_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}" CACHE STRING
    "The Debian package's Homepage field, the project's address; none where empty")
# The Debian revision of this build of the release: the package is vumo_VERSION-REVISION.
set(VUMO_PACKAGE_REVISION 1 CACHE STRING "The Debian package's revision of the release")
# Where nobody is known, an address in the .invalid domain, which says plainly that it reaches
# no one (the package is then one to use, not to publish).
if(VUMO_PACKAGE_MAINTAINER STREQUAL "")
  message(STATUS "The Debian package's maintainer: nobody known, so 'the vumo authors <vumo@vumo.invalid>'; "
                 "set -DVUMO_PACKAGE_MAINTAINER='NAME <EMAIL>' (or DEBFULLNAME and DEBEMAIL) to publish it")
  set(VUMO_PACKAGE_MAINTAINER "the vumo authors <vumo@vumo.invalid>")
endif()
set(VUMO_DEB_VERSION "${PROJECT_VERSION}-${VUMO_PACKAGE_REVISION}")

# /usr/share/doc/vumo/copyright, for cmake --install too; and for the package alone (a tree that
# cpack adds to what the install put in place, CPACK_INSTALLED_DIRECTORIES) changelog.Debian.gz
# and the lintian overrides.
set(VUMO_DEB_DIR ${PROJECT_BINARY_DIR}/debian)
set(VUMO_DEB_TREE ${VUMO_DEB_DIR}/tree)
set(VUMO_COPYRIGHT_SOURCE "")
if(NOT VUMO_PACKAGE_HOMEPAGE STREQUAL "")
  set(VUMO_COPYRIGHT_SOURCE "Source: ${VUMO_PACKAGE_HOMEPAGE}\n")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${VUMO_DEB_DIR}/copyright @ONLY)
install(FILES ${VUMO_DEB_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The date of the build, or SOURCE_DATE_EPOCH's for a reproducible one.
file(MAKE_DIRECTORY ${VUMO_DEB_TREE}/${CMAKE_INSTALL_DOCDIR})
string(TIMESTAMP VUMO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${VUMO_DEB_DIR}/changelog @ONLY)
vumo_gzip(${VUMO_DEB_DIR}/changelog ${VUMO_DEB_TREE}/${CMAKE_INSTALL_DOCDIR}/changelog.Debian.gz)
add_custom_target(vumo_debian_docs ALL DEPENDS ${VUMO_DEB_TREE}/${CMAKE_INSTALL_DOCDIR}/changelog.Debian.gz)
# The warnings a maintainer waives, where lintian looks for them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
               ${VUMO_DEB_TREE}/${CMAKE_INSTALL_DATADIR}/lintian/overrides/vumo COPYONLY)

set(CPACK_PACKAGE_NAME vumo)
set(CPACK_PACKAGE_VENDOR "the vumo authors")
set(CPACK_PACKAGE_CONTACT "${VUMO_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FLI animation player, converter and decoding library")
# Debian's lines of at most 80 characters, as they are shown.
set(CPACK_PACKAGE_DESCRIPTION "vumo plays FLI animations (320 x 200 pixels, 256 colours) as they
played on a PC with a VGA in mode 13h, in a window or in the terminal.
vumo-fliwrite makes FLI and FLC files from PNG pictures, and vumo-fliexport
converts FLI and FLC files to animated GIF, animated WebP or PNG frames.
The static libraries and headers let programs decode FLI and FLC files
themselves, and the Python package vumo (with a Pillow plugin, vumo.pillow)
lets Python programs do the same.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALLED_DIRECTORIES "${VUMO_DEB_TREE};${CPACK_PACKAGING_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VUMO_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VUMO_PACKAGE_MAINTAINER}")
if(NOT VUMO_PACKAGE_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VUMO_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Python package is built for one Python; the rest of the package works without it.
if(TARGET vumo_python)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${VUMO_PYTHON_RECOMMENDS}")
endif()

include(CPack)
