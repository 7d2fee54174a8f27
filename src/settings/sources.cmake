target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmOption.cpp)
