target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardScale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuitSignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordingPlan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SeirikenNumbering.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlace.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BoardRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BoardView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Form1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Form1Board.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Form1Menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Form1Recording.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Form1Ride.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideCommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SecondCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdlPanel.cpp)
