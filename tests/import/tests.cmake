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

# Route imports killed at random moments leave each route all of one import, and nothing else.
add_test(NAME import_kills
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/import-kills.sh ${CMAKE_BINARY_DIR} 200)
set_tests_properties(import_kills PROPERTIES LABELS "import" TIMEOUT 180
                     ENVIRONMENT "LC_ALL=C.UTF-8")
