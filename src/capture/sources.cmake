rz_sources(RZ_CORE_SOURCES
  BitmapStart CaptureControls CaptureSeries FolderList PictureFiles SeriesFiles SeriesLabels PictureNamePattern PictureText
)
rz_sources(RZ_UI_SOURCES
  CapturePanel CaptureSpinEdit PngFromBitmap TImageForm ViewerList
)
