# Sources of src/import: route import from open data (GTFS-JP feeds). No widgets; the fare
# data go through the fare-data tool's CSV and its checks (tools/mirasel-hy3).
find_package(ZLIB REQUIRED)
add_library(mirasel_import STATIC
  ${CMAKE_CURRENT_LIST_DIR}/FeedArchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GtfsCsv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GtfsFeed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GtfsImport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImportWarnings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RouteFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StopNames.cpp)
target_link_libraries(mirasel_import PUBLIC mirasel_core PRIVATE ZLIB::ZLIB)
target_link_libraries(mirasel_ui PUBLIC mirasel_import)
