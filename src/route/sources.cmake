# Sources of src/route: the route editor's model of a route's files (core).
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RouteDoc.cpp)
