mirasel_test(tst_routedoc core ${CMAKE_CURRENT_LIST_DIR}/tst_routedoc.cpp)
target_compile_definitions(tst_routedoc PRIVATE
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples"
  MIRASEL_GTFS="$<TARGET_FILE:mirasel-gtfs>"
  DONAN_FEED="${CMAKE_SOURCE_DIR}/tests/import/donan-104300")
add_dependencies(tst_routedoc mirasel-gtfs)
