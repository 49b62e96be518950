# The packages: cpack -G DEB in a Linux build gives a Debian package that
# lintian passes, and cpack -G ZIP in the MinGW-w64 build a zip for
# Windows.

set(CPACK_PACKAGE_NAME goboard)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws the grid of a Go board on a GBK console")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # goboard-1.0.0-win64.zip: one folder with goboard.exe, the license and
  # a README for Windows users.
  install(TARGETS goboard RUNTIME DESTINATION .)
  install(FILES LICENSE DESTINATION .)
  install(FILES packaging/README-windows.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(GOBOARD_MAINTAINER "" CACHE STRING
  "The Debian package's maintainer, as Name <address>")

include(GNUInstallDirs)
install(TARGETS goboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual page and the changelog are installed gzipped, as Debian
# wants them, without a name or a time in the gzip header.
foreach(file doc/goboard.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${name}.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${file} > ${name}.gz
    DEPENDS ${file})
  list(APPEND GOBOARD_GZIPPED ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${GOBOARD_GZIPPED})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/goboard.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file in Debian's machine-readable format, its license text
# taken from LICENSE: every line indented by one space, empty ones as " .".
file(READ LICENSE GOBOARD_LICENSE_TEXT)
string(FIND "${GOBOARD_LICENSE_TEXT}" "Permission" start)
string(SUBSTRING "${GOBOARD_LICENSE_TEXT}" ${start} -1 GOBOARD_LICENSE_TEXT)
string(STRIP "${GOBOARD_LICENSE_TEXT}" GOBOARD_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" GOBOARD_LICENSE_TEXT "${GOBOARD_LICENSE_TEXT}")
string(REPLACE "\n" "\n " GOBOARD_LICENSE_TEXT "${GOBOARD_LICENSE_TEXT}")
configure_file(packaging/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(GOBOARD_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GOBOARD_MAINTAINER})
  set(GOBOARD_MAINTAINER_OVERRIDE "")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the goboard authors <goboard@localhost>")
  set(GOBOARD_MAINTAINER_OVERRIDE "goboard: bogus-mail-host")
endif()
configure_file(packaging/lintian-overrides.in lintian-overrides @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME goboard)

set(CPACK_PACKAGE_DESCRIPTION
  "goboard shows a numbered Chinese menu and prints the standard 19 x 19 Go
board, or a board of any size typed in, out of box-drawing characters, all
as GBK (code page 936) bytes.  On a UTF-8 terminal, run it under luit.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-utils, xfonts-encodings")
include(CPack)
