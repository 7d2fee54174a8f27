mirasel_test(tst_routeeditor ui ${CMAKE_CURRENT_LIST_DIR}/tst_routeeditor.cpp)
