mirasel_test(tst_farepanel ui ${CMAKE_CURRENT_LIST_DIR}/tst_farepanel.cpp)
target_include_directories(tst_farepanel PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound)
mirasel_test(tst_backlight ui ${CMAKE_CURRENT_LIST_DIR}/tst_backlight.cpp)
mirasel_test(tst_panelkeys ui ${CMAKE_CURRENT_LIST_DIR}/tst_panelkeys.cpp)
target_include_directories(tst_panelkeys PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare)
mirasel_test(tst_tapepanel ui ${CMAKE_CURRENT_LIST_DIR}/tst_tapepanel.cpp)
target_include_directories(tst_tapepanel PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound)
target_compile_definitions(tst_tapepanel PRIVATE MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
mirasel_test(tst_gtfsdialog ui ${CMAKE_CURRENT_LIST_DIR}/tst_gtfsdialog.cpp)
target_include_directories(tst_gtfsdialog PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
target_link_libraries(tst_gtfsdialog PRIVATE ZLIB::ZLIB)
target_compile_definitions(tst_gtfsdialog PRIVATE
  DONAN_FEED="${CMAKE_SOURCE_DIR}/tests/import/donan-104300")
mirasel_test(tst_ridepanel ui ${CMAKE_CURRENT_LIST_DIR}/tst_ridepanel.cpp)
target_include_directories(tst_ridepanel PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound ${CMAKE_SOURCE_DIR}/tests/ride)
