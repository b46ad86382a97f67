rz_sources(RZ_CORE_SOURCES
  Connection Identity LinkFlags.h Operator.h Progress ScratchArea Operation Session TrafficLog
)
