target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4Res.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketPlugin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TicketRender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResPlugin.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResSeam.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zelk4ResPluginWidgets.cpp)
