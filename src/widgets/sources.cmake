# The spin edit's text rules need no widget: the panel readout uses them too.
list(APPEND RZ_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SpinValueText.h ${CMAKE_CURRENT_LIST_DIR}/SpinValueText.cpp
)
list(APPEND RZ_UI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Cspinedit_f.h ${CMAKE_CURRENT_LIST_DIR}/Cspinedit_f.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldLabels.h ${CMAKE_CURRENT_LIST_DIR}/FieldLabels.cpp
)
