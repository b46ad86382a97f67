rz_sources(RZ_CORE_SOURCES
  AddressBook
)
rz_sources(RZ_UI_SOURCES
  TSearchForm TSetAddress TVersionBox
)
