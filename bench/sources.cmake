# Benchmarks: each prints its figures; run them by hand (they are not part of ctest).
add_executable(bench_fare ${CMAKE_CURRENT_LIST_DIR}/bench_fare.cpp)
target_link_libraries(bench_fare PRIVATE mirasel_core)
