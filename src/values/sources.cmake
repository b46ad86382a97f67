# Plain values and their text rules: no widget, no other folder.
rz_sources(RZ_CORE_SOURCES
  SpinValueText
)
