rz_sources(RZ_CORE_SOURCES
  PanelLayout.h ChannelSettings.h PanelSettings.h PanelFieldList.h PanelFields PanelFile
  PanelJson PanelReadout SetupSheet SetupSource PanelExchange PanelConversions PanelLists
)
rz_sources(RZ_UI_SOURCES
  ChannelPanel DisplayPanel ModePanel PanelWidgets TimeTriggerPanel TPanelControl TSetupView
)
