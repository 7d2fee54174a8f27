target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4Res.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResSeam.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResDialogs.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResDlg100.cpp)
