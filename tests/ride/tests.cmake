mirasel_test(tst_ridecore core ${CMAKE_CURRENT_LIST_DIR}/tst_ridecore.cpp)
mirasel_test(tst_riderunner core ${CMAKE_CURRENT_LIST_DIR}/tst_riderunner.cpp)
mirasel_test(tst_gpsride core ${CMAKE_CURRENT_LIST_DIR}/tst_gpsride.cpp)
