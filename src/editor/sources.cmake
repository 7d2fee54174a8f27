# Sources of src/editor: the route editor window, over the route model of src/route.
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RouteEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RouteTables.cpp)
