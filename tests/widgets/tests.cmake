mirasel_test(tst_degittext core ${CMAKE_CURRENT_LIST_DIR}/tst_degittext.cpp)
mirasel_test(tst_degitface core ${CMAKE_CURRENT_LIST_DIR}/tst_degitface.cpp)
mirasel_test(tst_m_degit ui ${CMAKE_CURRENT_LIST_DIR}/tst_m_degit.cpp)
