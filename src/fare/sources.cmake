# Sources of src/fare: pure parts go to mirasel_core, widgets and dialogs to mirasel_ui.
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FareTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hy3Csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Hy3Reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RouteLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DispPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FarePages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RouteEntry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RouteNames.cpp)
