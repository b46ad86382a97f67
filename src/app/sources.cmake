rz_sources(RZ_UI_SOURCES
  Application AutoRunBinding BackupBinding CloseOnSignal HeaderLabels HelpViewer MainMenus MainToolBar StartUp
  TForm1 Translation TTrafficLog WidgetOperator
)

# The help file stands beside the program in the build tree; an installed
# program finds it in its data folder, which SideFiles locates from bin/.
# The English help file goes beside the Japanese one.
foreach(help DARir.HLP DARir_en.HLP)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/../../resources/${help} ${CMAKE_BINARY_DIR}/${help}
                 COPYONLY)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../../resources/${help}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/rezarudo)
endforeach()
