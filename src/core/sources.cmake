list(APPEND RZ_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Core.h ${CMAKE_CURRENT_LIST_DIR}/Core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DialogFolders.h ${CMAKE_CURRENT_LIST_DIR}/DialogFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormSettings.h ${CMAKE_CURRENT_LIST_DIR}/FormSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.h ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SideFiles.h ${CMAKE_CURRENT_LIST_DIR}/SideFiles.cpp
)

# SideFiles finds the installed data folder (help files) from bin/.
file(RELATIVE_PATH RZ_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/rezarudo)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SideFiles.cpp PROPERTIES
                            COMPILE_DEFINITIONS "RZ_DATA_FROM_BIN=\"${RZ_DATA_FROM_BIN}\"")
