# Sources of src/remote: the protocol is pure (core); the server drives the windows (ui).
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RemoteProtocol.cpp)
target_sources(mirasel_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RemoteServer.cpp)
