mirasel_test(tst_zelk4res_text core ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_text.cpp)
mirasel_test(tst_zelk4res_dialogs ui ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_dialogs.cpp)
mirasel_test(tst_zelk4res_dlg100 ui ${CMAKE_CURRENT_LIST_DIR}/tst_zelk4res_dlg100.cpp)
mirasel_test(tst_ticketplugin core ${CMAKE_CURRENT_LIST_DIR}/tst_ticketplugin.cpp)
target_compile_definitions(tst_ticketplugin PRIVATE MIRASEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(tst_ticketplugin PRIVATE ZLIB::ZLIB)
mirasel_test(tst_ticketrender core ${CMAKE_CURRENT_LIST_DIR}/tst_ticketrender.cpp)
target_compile_definitions(tst_ticketrender PRIVATE SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
mirasel_test(tst_tickettool core ${CMAKE_CURRENT_LIST_DIR}/tst_tickettool.cpp)
target_compile_definitions(tst_tickettool PRIVATE
  TICKET_TOOL="$<TARGET_FILE:mirasel-ticket>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_tickettool mirasel-ticket)
mirasel_test(tst_seirikenpreview ui ${CMAKE_CURRENT_LIST_DIR}/tst_seirikenpreview.cpp)
target_include_directories(tst_seirikenpreview PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare)
target_compile_definitions(tst_seirikenpreview PRIVATE
  SAMPLE_SETTINGS_TOOL="$<TARGET_FILE:mirasel-sample-settings>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_seirikenpreview mirasel-sample-settings)
# One process per test: zint once loaded, or found missing, stays so.
mirasel_test(tst_zintlib ui ${CMAKE_CURRENT_LIST_DIR}/tst_zintlib.cpp)
target_include_directories(tst_zintlib SYSTEM PRIVATE ${ZINT_INCLUDE_DIR})
target_compile_definitions(tst_zintlib PRIVATE
  SAMPLE_SETTINGS_TOOL="$<TARGET_FILE:mirasel-sample-settings>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_zintlib mirasel-sample-settings)
set_tests_properties(tst_zintlib PROPERTIES DISABLED TRUE)
foreach(fn startUpLoadsNoZint missingZintLeavesBarcodesUndrawn)
  add_test(NAME tst_zintlib_${fn} COMMAND tst_zintlib ${fn})
  set_tests_properties(tst_zintlib_${fn} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8" TIMEOUT 120
    LABELS "ui;ticket")
endforeach()
mirasel_test(tst_ticketcheck core ${CMAKE_CURRENT_LIST_DIR}/tst_ticketcheck.cpp)
target_compile_definitions(tst_ticketcheck PRIVATE SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
