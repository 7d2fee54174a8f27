mirasel_test(tst_zelk4res_text core ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_text.cpp)
mirasel_test(tst_zelk4res_dialogs ui ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_dialogs.cpp)
mirasel_test(tst_zelk4res_dlg100 ui ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_dlg100.cpp)
