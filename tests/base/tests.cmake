mirasel_test(tst_apilib core ${CMAKE_CURRENT_LIST_DIR}/tst_apilib.cpp)
mirasel_test(tst_japaneselocale ui ${CMAKE_CURRENT_LIST_DIR}/tst_japaneselocale.cpp)
mirasel_test(tst_smallini core ${CMAKE_CURRENT_LIST_DIR}/tst_smallini.cpp)
mirasel_test(tst_runtimefolder core ${CMAKE_CURRENT_LIST_DIR}/tst_runtimefolder.cpp)
