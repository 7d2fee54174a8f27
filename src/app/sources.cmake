target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PanelPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeirikenNumbering.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Form1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlPanel.cpp)
