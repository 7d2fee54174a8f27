target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SampleSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlIniIoEx.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ColorButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionPushButton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VbCheckBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionPanel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionDigits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionBoard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionChimei.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionSound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionSeiriken.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmOptionTransfer.cpp)
