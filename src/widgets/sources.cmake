rz_sources(RZ_UI_SOURCES
  CentreOnScreen.h ComboTextBinding DesignFont.h DropDownCombo FieldLabels Resources TCSpinEdit_F
)
