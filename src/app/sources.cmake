target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApiLib.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MsgBox.cpp)
