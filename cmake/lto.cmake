# Release builds optimize across files: the grid writer's calls into the
# console are small enough to be inlined.  Where the compiler cannot, a
# build with GOBOARD_REQUIRE_LTO stops, as the release's builds do, and
# any other build goes on without and says so.
#
# check_ipo_supported builds a small project of its own with the
# compiler of this build.  Left to itself, that project's build runs
# CMake again whenever a file it was configured from, such as the
# toolchain file, is newer than its build files; and that second run has
# no toolchain file, and tests the build machine's own compiler instead.
# It is kept from running CMake again, as CMake keeps its own checks'
# projects.
function(goboard_check_lto)
  include(CheckIPOSupported)
  set(CMAKE_SUPPRESS_REGENERATION ON)
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_SUPPRESS_REGENERATION)
  check_ipo_supported(RESULT supported OUTPUT output LANGUAGES CXX)
  if(supported)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON PARENT_SCOPE)
  elseif(GOBOARD_REQUIRE_LTO)
    message(FATAL_ERROR
      "${CMAKE_CXX_COMPILER} cannot optimize across files, which this build requires:\n"
      "${output}")
  else()
    message(STATUS
      "${CMAKE_CXX_COMPILER} cannot optimize across files: release builds go without")
  endif()
endfunction()

goboard_check_lto()
