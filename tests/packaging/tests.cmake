# The install rules: this build installed into a staging folder and looked at.
include(GNUInstallDirs)
mirasel_test(tst_install core ${CMAKE_CURRENT_LIST_DIR}/tst_install.cpp)
target_link_libraries(tst_install PRIVATE Qt6::Network)
target_compile_definitions(tst_install PRIVATE
  CMAKE_PROGRAM="${CMAKE_COMMAND}"
  MIRASEL_BUILD_DIR="${CMAKE_BINARY_DIR}"
  MIRASEL_INSTALL_DOCDIR="${CMAKE_INSTALL_FULL_DOCDIR}"
  MIRASEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Installing copies what the whole build made; the test is run after it.
set_tests_properties(tst_install PROPERTIES TIMEOUT 180)
# No tracked name that a tool would take for an option.
add_test(NAME tracked_paths
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tracked_paths.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(tracked_paths PROPERTIES SKIP_RETURN_CODE 77 LABELS "packaging")
