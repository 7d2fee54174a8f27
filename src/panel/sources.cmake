target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Backlight.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EntryFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeirikenPreview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TickCheckBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WrapButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlFare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlRemote.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlRide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmCtlTape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmGtfsImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmRide.cpp)
