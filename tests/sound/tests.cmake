mirasel_test(tst_sndapi core ${CMAKE_CURRENT_LIST_DIR}/tst_sndapi.cpp)
target_compile_definitions(tst_sndapi PRIVATE MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")

mirasel_test(tst_tapefile core ${CMAKE_CURRENT_LIST_DIR}/tst_tapefile.cpp)
mirasel_test(tst_speechengine core ${CMAKE_CURRENT_LIST_DIR}/tst_speechengine.cpp)
