rz_sources(RZ_CORE_SOURCES
  AddressRange DefaultRanges Discovery Finding.h FoundList InstrumentSearch
)
