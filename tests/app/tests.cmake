mirasel_test(tst_seiriken_numbering core ${CMAKE_CURRENT_LIST_DIR}/tst_seiriken_numbering.cpp)
mirasel_test(tst_form1 ui ${CMAKE_CURRENT_LIST_DIR}/tst_form1.cpp)
