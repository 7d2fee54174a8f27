mirasel_test(tst_sndapi core ${CMAKE_CURRENT_LIST_DIR}/tst_sndapi.cpp)
target_compile_definitions(tst_sndapi PRIVATE MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
# The stalled-output test pauses the mixer itself.
target_link_libraries(tst_sndapi PRIVATE PkgConfig::SDL2MIXER)

# One process per test: a library once loaded, or found missing, stays so.
mirasel_test(tst_audiolibs ui ${CMAKE_CURRENT_LIST_DIR}/tst_audiolibs.cpp)
# It reads the library declarations of the sound folder.
target_include_directories(tst_audiolibs SYSTEM PRIVATE ${SDL2MIXER_INCLUDE_DIRS}
                           ${FLUIDSYNTH_INCLUDE_DIRS})
set_tests_properties(tst_audiolibs PROPERTIES DISABLED TRUE)
foreach(fn startUpLoadsNoAudioLibrary missingMixerIsSilentWithOneLine missingSynthSilencesOnlyMidi
       keptRenderLoadsNoSynthesizer keyNamesTheLibraryThatRendered)
  add_test(NAME tst_audiolibs_${fn} COMMAND tst_audiolibs ${fn})
  set_tests_properties(tst_audiolibs_${fn} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8" TIMEOUT 120
    LABELS "ui;sound")
endforeach()

mirasel_test(tst_tapefile core ${CMAKE_CURRENT_LIST_DIR}/tst_tapefile.cpp)
target_compile_definitions(tst_tapefile PRIVATE MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
mirasel_test(tst_speechengine core ${CMAKE_CURRENT_LIST_DIR}/tst_speechengine.cpp)
mirasel_test(tst_midicache core ${CMAKE_CURRENT_LIST_DIR}/tst_midicache.cpp)
mirasel_test(tst_jtalkreading core ${CMAKE_CURRENT_LIST_DIR}/tst_jtalkreading.cpp)
target_compile_definitions(tst_jtalkreading PRIVATE
  DONAN_FEED="${CMAKE_SOURCE_DIR}/tests/import/donan-104300"
  MIRASEL_TAPE="$<TARGET_FILE:mirasel-tape>")
add_dependencies(tst_jtalkreading mirasel-tape)
mirasel_test(tst_voicecachefolder core ${CMAKE_CURRENT_LIST_DIR}/tst_voicecachefolder.cpp)
mirasel_test(tst_readings core ${CMAKE_CURRENT_LIST_DIR}/tst_readings.cpp)
# Links the user-interface library for the adjust dialog's sample text.
mirasel_test(tst_samplereadings ui ${CMAKE_CURRENT_LIST_DIR}/tst_samplereadings.cpp)
target_compile_definitions(tst_samplereadings PRIVATE MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
