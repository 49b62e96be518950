# Run by cpack once it has put a package's files in place, before it
# packs them.
#
# Each file takes the mode 0644, or 0755 for the program and the
# directories, whatever the umask: cpack makes the directories with
# mkdir(2), whose mode the umask masks, even where
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS names 0755 (under umask 077
# they came out 0700 with it, in CMake 3.25).
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY}
  COMMAND_ERROR_IS_FATAL ANY)

# Every file and directory of the RPM takes the last commit's time
# (SOURCE_DATE_EPOCH), whatever times the tree's files and the clock had:
# installing keeps a source file's own time, and rpm only ever lowers a
# time to SOURCE_DATE_EPOCH, never raises one.  CPack's Debian and zip
# generators give every entry that time themselves.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_GENERATOR STREQUAL "RPM")
  execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY}
      -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
