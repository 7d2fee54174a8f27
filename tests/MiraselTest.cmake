# mirasel_test(<name> <core|ui> <sources...>)
# One Qt Test executable per unit, run offscreen with SDL's dummy audio driver. Its labels
# are its layer (core or ui) and its folder: "ctest -L core", "ctest -L settings".
function(mirasel_test name layer)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES MIRASEL_TEST ON)
  if(layer STREQUAL "ui")
    target_link_libraries(${name} PRIVATE mirasel_ui Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE mirasel_core Qt6::Test)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  get_filename_component(folder ${CMAKE_CURRENT_LIST_DIR} NAME)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy;LC_ALL=C.UTF-8"
    TIMEOUT 120 LABELS "${layer};${folder}")
endfunction()

# The include rules between folders.
add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src
         -P ${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set_tests_properties(layers PROPERTIES LABELS "layers")

foreach(dir base app widgets fare panel sound settings ticket remote import ride route editor packaging)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${dir}/tests.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/${dir}/tests.cmake)
  endif()
endforeach()
