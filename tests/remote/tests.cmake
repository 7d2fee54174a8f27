mirasel_test(tst_remoteprotocol core ${CMAKE_CURRENT_LIST_DIR}/tst_remoteprotocol.cpp)
mirasel_test(tst_remoteserver ui ${CMAKE_CURRENT_LIST_DIR}/tst_remoteserver.cpp)
# Its clients are Qt's own local sockets, which also shows the two speak to each other.
target_link_libraries(tst_remoteserver PRIVATE Qt6::Network)
target_include_directories(tst_remoteserver PRIVATE ${CMAKE_SOURCE_DIR}/tests/fare
                           ${CMAKE_SOURCE_DIR}/tests/sound)
target_compile_definitions(tst_remoteserver PRIVATE MIRASEL_CTL="$<TARGET_FILE:mirasel-ctl>")
add_dependencies(tst_remoteserver mirasel-ctl)
