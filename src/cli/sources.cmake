# kxctl: a program of its own on the core library; no widget code.
set(RZ_CLI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CliOperator.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.h ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Console.h ${CMAKE_CURRENT_LIST_DIR}/Console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiscoverCommand.h ${CMAKE_CURRENT_LIST_DIR}/DiscoverCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FetchWatch.h ${CMAKE_CURRENT_LIST_DIR}/FetchWatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstrumentCommands.h ${CMAKE_CURRENT_LIST_DIR}/InstrumentCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Interrupts.h ${CMAKE_CURRENT_LIST_DIR}/Interrupts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkTrace.h ${CMAKE_CURRENT_LIST_DIR}/LinkTrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OfflineCommands.h ${CMAKE_CURRENT_LIST_DIR}/OfflineCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunFolder.h ${CMAKE_CURRENT_LIST_DIR}/RunFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Usage.h ${CMAKE_CURRENT_LIST_DIR}/Usage.cpp
)
