# kxctl: a program of its own on the core library; no widget code.
set(RZ_CLI_SOURCES)
rz_sources(RZ_CLI_SOURCES
  main.cpp BackupCommands CliOperator.h CommandLine Console DiscoverCommand FetchWatch InstrumentDriver CommandTable SetupFileCommands.cpp TransferCommands.cpp
  PictureCommands.cpp RunCommand.cpp LocalChecks
  Interrupts LinkTrace OfflineCommands RunFolder Usage
)
