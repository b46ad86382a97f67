rz_sources(RZ_CORE_SOURCES
  CaptureControls CaptureSeries FolderList PictureFiles PictureNamePattern PictureText
)
rz_sources(RZ_UI_SOURCES
  CapturePanel CaptureSpinEdit PngFromBitmap TImageForm ViewerList
)
