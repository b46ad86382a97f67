list(APPEND RZ_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/PanelLayout.h
  ${CMAKE_CURRENT_LIST_DIR}/ChannelSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelFieldList.h
  ${CMAKE_CURRENT_LIST_DIR}/PanelFields.h ${CMAKE_CURRENT_LIST_DIR}/PanelFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelFile.h ${CMAKE_CURRENT_LIST_DIR}/PanelFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelJson.h ${CMAKE_CURRENT_LIST_DIR}/PanelJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelReadout.h ${CMAKE_CURRENT_LIST_DIR}/PanelReadout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelExchange.h ${CMAKE_CURRENT_LIST_DIR}/PanelExchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelConversions.h ${CMAKE_CURRENT_LIST_DIR}/PanelConversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelLists.h ${CMAKE_CURRENT_LIST_DIR}/PanelLists.cpp
)
list(APPEND RZ_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ChannelPanel.h ${CMAKE_CURRENT_LIST_DIR}/ChannelPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayPanel.h ${CMAKE_CURRENT_LIST_DIR}/DisplayPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModePanel.h ${CMAKE_CURRENT_LIST_DIR}/ModePanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelWidgets.h ${CMAKE_CURRENT_LIST_DIR}/PanelWidgets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeTriggerPanel.h ${CMAKE_CURRENT_LIST_DIR}/TimeTriggerPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TPanelControl.h ${CMAKE_CURRENT_LIST_DIR}/TPanelControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TSetupView.h ${CMAKE_CURRENT_LIST_DIR}/TSetupView.cpp
)
