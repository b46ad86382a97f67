# kxctl: a program of its own on the core library; no widget code.
set(RZ_CLI_SOURCES)
rz_sources(RZ_CLI_SOURCES
  main.cpp BackupCommands CliOperator.h CommandLine Console DiscoverCommand FetchWatch InstrumentCommands
  Interrupts LinkTrace OfflineCommands RunFolder Usage
)
