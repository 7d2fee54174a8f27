target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ErrInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsCodec.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmOption.cpp)
