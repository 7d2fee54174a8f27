mirasel_test(tst_gtfsimport core ${CMAKE_CURRENT_LIST_DIR}/tst_gtfsimport.cpp)
target_link_libraries(tst_gtfsimport PRIVATE mirasel_import ZLIB::ZLIB)
target_compile_definitions(tst_gtfsimport PRIVATE
  MIRASEL_GTFS="$<TARGET_FILE:mirasel-gtfs>"
  DONAN_FEED="${CMAKE_CURRENT_LIST_DIR}/donan-104300")
add_dependencies(tst_gtfsimport mirasel-gtfs)

mirasel_test(tst_gtfsoutcome core ${CMAKE_CURRENT_LIST_DIR}/tst_gtfsoutcome.cpp)
target_link_libraries(tst_gtfsoutcome PRIVATE mirasel_import ZLIB::ZLIB)
target_compile_definitions(tst_gtfsoutcome PRIVATE MIRASEL_GTFS="$<TARGET_FILE:mirasel-gtfs>")
add_dependencies(tst_gtfsoutcome mirasel-gtfs)
