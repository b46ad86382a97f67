list(APPEND RZ_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Application.h ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AutoRunBinding.h ${CMAKE_CURRENT_LIST_DIR}/AutoRunBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloseOnSignal.h ${CMAKE_CURRENT_LIST_DIR}/CloseOnSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeaderLabels.h ${CMAKE_CURRENT_LIST_DIR}/HeaderLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.h ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StartUp.h ${CMAKE_CURRENT_LIST_DIR}/StartUp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TForm1.h ${CMAKE_CURRENT_LIST_DIR}/TForm1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Translation.h ${CMAKE_CURRENT_LIST_DIR}/Translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTrafficLog.h ${CMAKE_CURRENT_LIST_DIR}/TTrafficLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetOperator.h ${CMAKE_CURRENT_LIST_DIR}/WidgetOperator.cpp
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
