mirasel_test(tst_settings_codec core ${CMAKE_CURRENT_LIST_DIR}/tst_settings_codec.cpp)
mirasel_test(tst_frmoption ui ${CMAKE_CURRENT_LIST_DIR}/tst_frmoption.cpp)
mirasel_test(tst_settings_file ui ${CMAKE_CURRENT_LIST_DIR}/tst_settings_file.cpp)
