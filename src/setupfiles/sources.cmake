rz_sources(RZ_CORE_SOURCES
  Backup BackupContents BackupManifest BackupSummary ContentsFetch NextSetupName Rename Restore
  SetupFileNames.h SetupFileOps Sorter StoreListing
  Transfer UploadQueue
)
rz_sources(RZ_UI_SOURCES
  SetupFilesPanel SplitterBar TBackupDlg TSaveNewDlg
)
