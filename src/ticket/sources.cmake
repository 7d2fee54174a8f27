target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4Res.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZintLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResPlugin.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResSeam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResPluginWidgets.cpp)
# The zint library file to open (found in the top CMakeLists.txt).
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ZintLibrary.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MIRASEL_ZINT_SONAME="${ZINT_SONAME}")
# A plugin's picture is inflated once, bounded, before the PNG decoder sees it.
find_package(ZLIB REQUIRED)
target_link_libraries(mirasel_core PRIVATE ZLIB::ZLIB)
