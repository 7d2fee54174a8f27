# Sources of src/sound: pure parts go to mirasel_core, widgets and dialogs to mirasel_ui.
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioLibraries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundFileCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlSndAPI.cpp)
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TapeFile.cpp)
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TapeDeck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoiceParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeechEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpeechWave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JTalkReading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoiceCacheFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Readings.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmVoiceAdjust.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlM_Tape.cpp)
