# Sources of src/sound: pure parts go to mirasel_core, widgets and dialogs to mirasel_ui.
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioLibraries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MidiRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoundOutput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlSndAPI.cpp)
