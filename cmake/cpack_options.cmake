# Read by cpack for each package it makes: what goes into that package
# alone, and the Debian package's dependency on the C library.

set(build ${CPACK_GOBOARD_BINARY_DIR})
# One package of every component the generator names: what cmake
# --install puts in place, which is the component Unspecified, and the
# files of that packaging system alone.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL Unspecified debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(CPACK_COMPONENTS_ALL Unspecified rpm)
endif()

# goboard needs the C library alone (on some machines also the dynamic
# loader, for the stack protector's guard), both of them in libc6, and of
# them the newest symbol version that the program refers to.  Depends is
# libc6 (>= that version), by the same rule on every machine, since
# dpkg-shlibdeps finds no package for the C library of another machine's
# cross toolchain, and CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS runs
# dpkg-shlibdeps.  A program that comes to need another library stops the
# package here, until Depends names it.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND ${CPACK_GOBOARD_READELF} --dynamic --version-info
      ${build}/goboard
    OUTPUT_VARIABLE elf COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${elf}")
  foreach(library IN LISTS needed)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" library "${library}")
    if(NOT library MATCHES "^(libc\\.so\\.6|ld(64)?(-linux[-a-z0-9_]*)?\\.so\\.[0-9]+)$")
      message(FATAL_ERROR "goboard needs ${library}, which Depends does not name")
    endif()
  endforeach()
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${elf}")
  set(newest 0)
  foreach(version IN LISTS versions)
    string(REPLACE "Name: GLIBC_" "" version "${version}")
    if(version VERSION_GREATER newest)
      set(newest ${version})
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
endif()
