target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PropertyBag.cpp)
