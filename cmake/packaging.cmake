# What cmake --install puts in place, and the packages: cpack -G DEB and
# cpack -G RPM in a Linux build give a Debian package and an RPM that
# lintian and rpmlint pass, and cpack -G ZIP in the MinGW-w64 build a zip
# for Windows.  packaging/release builds them all, for every machine.

set(CPACK_PACKAGE_NAME goboard)
set(CPACK_PACKAGE_VENDOR "the goboard authors")
set(CPACK_PACKAGE_CONTACT "the goboard authors <goboard@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "draws the grid of a Go board on a GBK console")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Every package's files and directories have the same times and modes,
# whatever the clock, the umask and the tree's own files.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_stage.cmake)

# The READMEs and the license, as Windows' own editors show them: with
# CR LF line ends, and the READMEs, which are UTF-8, with a byte order
# mark, by which every Notepad knows UTF-8 from the system's code page.
# (The texts hold no @NAME@ for the configuring to replace.)
function(goboard_crlf source target)
  file(READ ${PROJECT_SOURCE_DIR}/${source} text)
  if(ARGV2 STREQUAL "BOM")
    string(ASCII 239 187 191 bom)
    string(PREPEND text "${bom}")
  endif()
  file(CONFIGURE OUTPUT ${target} CONTENT "${text}" @ONLY NEWLINE_STYLE CRLF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

if(WIN32)
  # goboard-1.0.0-win64.zip: one folder with goboard.exe, the license and
  # a README for Windows users in English and one in Chinese, 说明.txt.
  goboard_crlf(packaging/README-windows.txt README.txt BOM)
  goboard_crlf(packaging/说明.txt README.zh-CN.txt BOM)
  goboard_crlf(LICENSE LICENSE.txt)
  install(TARGETS goboard RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.zh-CN.txt DESTINATION .
    RENAME 说明.txt)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(GOBOARD_MAINTAINER "" CACHE STRING
  "The Debian package's maintainer, as Name <address>")

# cmake --install and every package: the program and its manual pages.
# Stripping, as the packages do, also drops the compiler's .comment
# section, which names the compiler and says nothing to the program.
include(GNUInstallDirs)
install(TARGETS goboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/goboard\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# The manual pages and the changelog are installed gzipped, as Debian
# wants them, without a name or a time in the gzip header.
foreach(file doc/goboard.1 doc/goboard.zh_CN.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${name}.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/${file} > ${name}.gz
    DEPENDS ${file})
  list(APPEND GOBOARD_GZIPPED ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${GOBOARD_GZIPPED})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/goboard.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Chinese page, which man shows in a zh_CN locale.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/goboard.zh_CN.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1 RENAME goboard.1.gz)

# The Debian package alone: the changelog, the copyright file and the
# lintian overrides.  They are left out of cmake --install, which
# installs everything but them, and go into the .deb as the component
# "debian".
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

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
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

if(GOBOARD_MAINTAINER)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GOBOARD_MAINTAINER})
  set(GOBOARD_MAINTAINER_OVERRIDE "")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  set(GOBOARD_MAINTAINER_OVERRIDE "goboard: bogus-mail-host")
endif()
configure_file(packaging/lintian-overrides.in lintian-overrides @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME goboard
  COMPONENT debian EXCLUDE_FROM_ALL)

# The RPM alone: the license, where RPM-based systems keep licenses.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard
  COMPONENT rpm EXCLUDE_FROM_ALL)

# The machine, as each packaging system names it: packaging/machines'
# line for the triplet that the compiler builds for.  cpack run by hand in
# a cross build names the machine right so, where CPack's own default,
# dpkg --print-architecture, would name the build machine.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE GOBOARD_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE)
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/machines GOBOARD_MACHINES REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/machines)
foreach(machine IN LISTS GOBOARD_MACHINES)
  string(REGEX MATCHALL "[^ \t]+" machine "${machine}")
  list(GET machine 0 triplet)
  list(GET machine 1 deb)
  list(GET machine 2 rpm)
  if(triplet STREQUAL GOBOARD_TRIPLET)
    if(NOT deb STREQUAL "-")
      set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb})
    endif()
    if(NOT rpm STREQUAL "-")
      set(CPACK_RPM_PACKAGE_ARCHITECTURE ${rpm})
    endif()
  endif()
endforeach()

set(CPACK_PACKAGE_DESCRIPTION
  "goboard shows a numbered Chinese menu and prints the standard 19 x 19 Go
board, or a board of any size typed in, out of box-drawing characters, all
as GBK (code page 936) bytes.  On a UTF-8 terminal, run it under luit.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "x11-utils, xfonts-encodings")

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_SUMMARY "Draws the grid of a Go board on a GBK console")
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm-changelog)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RPM_USER_FILELIST
  "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/licenses/goboard/LICENSE")
# Directories that the filesystem package owns, not goboard.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/man/zh_CN /usr/share/man/zh_CN/man1
  /usr/share/licenses)
# The files are ready as installed: stripped by cpack, the manual page
# gzipped.  rpmbuild's own strip is the build machine's, and knows no
# other machine's programs.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)
# An RPM that reproduces: the build time and every file's time are those
# of the last commit (SOURCE_DATE_EPOCH), and the build host is named
# alike everywhere.
set(CPACK_RPM_SPEC_MORE_DEFINE
  "%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")

# What differs by package is read when cpack runs: which components each
# holds, and the Debian package's dependency, from the program as built.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_GOBOARD_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_GOBOARD_READELF ${CMAKE_READELF})
include(CPack)
