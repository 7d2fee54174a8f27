mirasel_test(tst_chimeidots core ${CMAKE_CURRENT_LIST_DIR}/tst_chimeidots.cpp)
mirasel_test(tst_chimeictl_dx ui ${CMAKE_CURRENT_LIST_DIR}/tst_chimeictl_dx.cpp)
