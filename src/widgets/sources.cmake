# The spin edit's text rules need no widget: the panel readout uses them too.
list(APPEND RZ_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SpinValueText.h ${CMAKE_CURRENT_LIST_DIR}/SpinValueText.cpp
)
list(APPEND RZ_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CentreOnScreen.h
  ${CMAKE_CURRENT_LIST_DIR}/ComboTextBinding.h ${CMAKE_CURRENT_LIST_DIR}/ComboTextBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Cspinedit_f.h ${CMAKE_CURRENT_LIST_DIR}/Cspinedit_f.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesignFont.h
  ${CMAKE_CURRENT_LIST_DIR}/DropDownCombo.h ${CMAKE_CURRENT_LIST_DIR}/DropDownCombo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldLabels.h ${CMAKE_CURRENT_LIST_DIR}/FieldLabels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resources.h ${CMAKE_CURRENT_LIST_DIR}/Resources.cpp
)
