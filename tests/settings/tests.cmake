mirasel_test(tst_settings_codec core ${CMAKE_CURRENT_LIST_DIR}/tst_settings_codec.cpp)
