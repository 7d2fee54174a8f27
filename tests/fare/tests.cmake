mirasel_test(tst_farefile core ${CMAKE_CURRENT_LIST_DIR}/tst_farefile.cpp)
mirasel_test(tst_dispplan core ${CMAKE_CURRENT_LIST_DIR}/tst_dispplan.cpp)
mirasel_test(tst_hy3tool core ${CMAKE_CURRENT_LIST_DIR}/tst_hy3tool.cpp)
target_compile_definitions(tst_hy3tool PRIVATE
  HY3_TOOL="$<TARGET_FILE:mirasel-hy3>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_hy3tool mirasel-hy3)
mirasel_test(tst_farepages core ${CMAKE_CURRENT_LIST_DIR}/tst_farepages.cpp)
