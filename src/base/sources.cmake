# Sources of src/base: the helpers every folder uses (platform layer, CP932 text, error
# numbers, messages). Nothing here includes another folder of src.
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApiLib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstanceLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NonBlockingWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RuntimeLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SafeWrite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sjis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmallIni.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StaleTemporaries.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MsgBox.cpp)
