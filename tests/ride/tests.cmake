mirasel_test(tst_ridecore core ${CMAKE_CURRENT_LIST_DIR}/tst_ridecore.cpp)
