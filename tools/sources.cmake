# Companion command-line tools.
add_library(mirasel_hy3csv STATIC ${CMAKE_CURRENT_LIST_DIR}/mirasel-hy3/Hy3Csv.cpp)
target_include_directories(mirasel_hy3csv PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mirasel_hy3csv PUBLIC mirasel_core)

add_executable(mirasel-hy3 ${CMAKE_CURRENT_LIST_DIR}/mirasel-hy3/main.cpp)
target_link_libraries(mirasel-hy3 PRIVATE mirasel_hy3csv)
