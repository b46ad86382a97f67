list(APPEND RZ_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AddressRange.h ${CMAKE_CURRENT_LIST_DIR}/AddressRange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DefaultRanges.h ${CMAKE_CURRENT_LIST_DIR}/DefaultRanges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Discovery.h ${CMAKE_CURRENT_LIST_DIR}/Discovery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Finding.h
  ${CMAKE_CURRENT_LIST_DIR}/FoundList.h ${CMAKE_CURRENT_LIST_DIR}/FoundList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstrumentSearch.h ${CMAKE_CURRENT_LIST_DIR}/InstrumentSearch.cpp
)
