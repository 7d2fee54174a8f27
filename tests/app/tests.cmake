mirasel_test(tst_seiriken_numbering core ${CMAKE_CURRENT_LIST_DIR}/tst_seiriken_numbering.cpp)
mirasel_test(tst_form1 ui ${CMAKE_CURRENT_LIST_DIR}/tst_form1.cpp)
target_include_directories(tst_form1 PRIVATE ${CMAKE_SOURCE_DIR}/tests/ticket)
target_compile_definitions(tst_form1 PRIVATE
  SAMPLE_SETTINGS_TOOL="$<TARGET_FILE:mirasel-sample-settings>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_form1 mirasel-sample-settings)
mirasel_test(tst_commandline core ${CMAKE_CURRENT_LIST_DIR}/tst_commandline.cpp)
target_compile_definitions(tst_commandline PRIVATE
  MIRASEL_PROGRAM="$<TARGET_FILE:mirasel>"
  HY3_TOOL="$<TARGET_FILE:mirasel-hy3>"
  SAMPLE_SETTINGS_TOOL="$<TARGET_FILE:mirasel-sample-settings>"
  TICKET_TOOL="$<TARGET_FILE:mirasel-ticket>"
  CTL_TOOL="$<TARGET_FILE:mirasel-ctl>")
target_link_libraries(tst_commandline PRIVATE Qt6::Network)
add_dependencies(tst_commandline mirasel mirasel-hy3 mirasel-sample-settings mirasel-ticket
                 mirasel-ctl)
mirasel_test(tst_boardscale core ${CMAKE_CURRENT_LIST_DIR}/tst_boardscale.cpp)
mirasel_test(tst_boardzoom ui ${CMAKE_CURRENT_LIST_DIR}/tst_boardzoom.cpp)
target_include_directories(tst_boardzoom PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound)
# Two screens side by side (offscreen), which the zoom and full-screen choices depend on.
target_compile_definitions(tst_boardzoom PRIVATE
  TWO_SCREENS="${CMAKE_CURRENT_LIST_DIR}/two-screens.json")
mirasel_test(tst_recording ui ${CMAKE_CURRENT_LIST_DIR}/tst_recording.cpp)
target_include_directories(tst_recording PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound)
mirasel_test(tst_recordingplan core ${CMAKE_CURRENT_LIST_DIR}/tst_recordingplan.cpp)
mirasel_test(tst_windowplace core ${CMAKE_CURRENT_LIST_DIR}/tst_windowplace.cpp)
# The control panel keeps its place over ten starts under a real window manager (openbox on
# Xvfb); skipped where those are not installed.
add_test(NAME panel_place_wm
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/panel_place_wm.sh $<TARGET_FILE:mirasel>)
set_tests_properties(panel_place_wm PROPERTIES
  ENVIRONMENT "SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8" SKIP_RETURN_CODE 77 TIMEOUT 180)
mirasel_test(tst_boardshape ui ${CMAKE_CURRENT_LIST_DIR}/tst_boardshape.cpp)
target_include_directories(tst_boardshape PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare)
mirasel_test(tst_programend core ${CMAKE_CURRENT_LIST_DIR}/tst_programend.cpp)
target_compile_definitions(tst_programend PRIVATE MIRASEL_PROGRAM="$<TARGET_FILE:mirasel>")
add_dependencies(tst_programend mirasel)
mirasel_test(tst_secondcopy ui ${CMAKE_CURRENT_LIST_DIR}/tst_secondcopy.cpp)
mirasel_test(tst_fulldisk ui ${CMAKE_CURRENT_LIST_DIR}/tst_fulldisk.cpp)
target_include_directories(tst_fulldisk PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
target_link_libraries(tst_fulldisk PRIVATE mirasel_import ZLIB::ZLIB)
target_compile_definitions(tst_fulldisk PRIVATE
  HY3_TOOL="$<TARGET_FILE:mirasel-hy3>"
  GTFS_TOOL="$<TARGET_FILE:mirasel-gtfs>"
  PANEL_PICTURE_TOOL="$<TARGET_FILE:mirasel-panel-picture>"
  SAMPLE_SETTINGS_TOOL="$<TARGET_FILE:mirasel-sample-settings>"
  TICKET_TOOL="$<TARGET_FILE:mirasel-ticket>"
  SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
add_dependencies(tst_fulldisk mirasel-hy3 mirasel-gtfs mirasel-panel-picture
                 mirasel-sample-settings mirasel-ticket)
