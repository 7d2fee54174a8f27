# Benchmarks: built with the program, run by hand, never by ctest.
add_executable(strip_bench ${CMAKE_CURRENT_LIST_DIR}/strip_bench.cpp)
target_link_libraries(strip_bench PRIVATE mirasel_ui)
