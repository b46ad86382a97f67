rz_sources(RZ_CORE_SOURCES
  ContentsFetch NextSetupName Rename SetupFileNames.h SetupFileOps Sorter StoreListing Transfer
  UploadQueue
)
rz_sources(RZ_UI_SOURCES
  SetupFilesPanel SplitterBar TSaveNewDlg
)
