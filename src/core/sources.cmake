rz_sources(RZ_CORE_SOURCES
  Core DialogFolders FormSettings IniFile SideFiles
)

# SideFiles finds the installed data folder (help files) from bin/.
file(RELATIVE_PATH RZ_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/rezarudo)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SideFiles.cpp PROPERTIES
                            COMPILE_DEFINITIONS "RZ_DATA_FROM_BIN=\"${RZ_DATA_FROM_BIN}\"")
