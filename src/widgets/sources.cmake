# The spin edit's text rules need no widget: the panel readout uses them too.
rz_sources(RZ_CORE_SOURCES
  SpinValueText
)
rz_sources(RZ_UI_SOURCES
  CentreOnScreen.h ComboTextBinding Cspinedit_f DesignFont.h DropDownCombo FieldLabels Resources
)
