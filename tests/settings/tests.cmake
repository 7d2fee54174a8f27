mirasel_test(tst_settings_codec core ${CMAKE_CURRENT_LIST_DIR}/tst_settings_codec.cpp)
mirasel_test(tst_settings_model core ${CMAKE_CURRENT_LIST_DIR}/tst_settings_model.cpp)
mirasel_test(tst_frmoption ui ${CMAKE_CURRENT_LIST_DIR}/tst_frmoption.cpp)
mirasel_test(tst_settings_file ui ${CMAKE_CURRENT_LIST_DIR}/tst_settings_file.cpp)
mirasel_test(tst_settings_place ui ${CMAKE_CURRENT_LIST_DIR}/tst_settings_place.cpp)
target_compile_definitions(tst_settings_place PRIVATE SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
# Not a test: the saver that scripts/bad-input.sh kills over and over.
add_executable(mirasel-save-loop ${CMAKE_CURRENT_LIST_DIR}/save_loop.cpp)
target_link_libraries(mirasel-save-loop PRIVATE mirasel_ui)
