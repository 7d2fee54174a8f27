target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PropertyBag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DegitText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DegitSegments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DegitFace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChimeiDots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChimeiSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChimeiScroll.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/M_Degit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChimeiCtl_DX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayAccessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StopRequestLamp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResDlg100.cpp)
