# Run by cpack once it has put a package's files in place, before it
# packs them.  Every file and directory takes the last commit's time
# (SOURCE_DATE_EPOCH), whatever times the tree's files and the clock had:
# installing keeps a source file's own time, and rpm only ever lowers a
# time to SOURCE_DATE_EPOCH, never raises one.  And each takes the mode
# 0644, or 0755 for the program and the directories, whatever the umask:
# cpack makes the directories with the umask's modes.
execute_process(COMMAND chmod -R u=rwX,go=rX ${CPACK_TEMPORARY_DIRECTORY}
  COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY}
      -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
