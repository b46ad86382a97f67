rz_sources(RZ_CORE_SOURCES
  ContentsFetch NextSetupName SetupFileNames.h SetupFileOps Sorter StoreListing Transfer
  UploadQueue
)
rz_sources(RZ_UI_SOURCES
  SetupFilesPanel SplitterBar TSaveNewDlg
)
