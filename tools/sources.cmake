# Companion command-line tools.
add_executable(mirasel-hy3 ${CMAKE_CURRENT_LIST_DIR}/mirasel-hy3/main.cpp)
target_link_libraries(mirasel-hy3 PRIVATE mirasel_core)

# Rebuilds the sample routes' fare files from their CSV sources.
file(GLOB MIRASEL_SAMPLE_CSV CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/samples/*.csv)
set(MIRASEL_SAMPLE_COMMANDS)
foreach(csv ${MIRASEL_SAMPLE_CSV})
  get_filename_component(route ${csv} NAME_WE)
  list(APPEND MIRASEL_SAMPLE_COMMANDS
       COMMAND mirasel-hy3 build ${csv} ${CMAKE_SOURCE_DIR}/samples/${route}.hy3)
endforeach()
add_custom_target(fare-samples ${MIRASEL_SAMPLE_COMMANDS}
  COMMENT "Building samples/*.hy3 from samples/*.csv" VERBATIM)

# The settings a new user starts with on the bundled samples (written by scripts/run.sh
# when no settings file exists yet).
add_executable(mirasel-sample-settings ${CMAKE_CURRENT_LIST_DIR}/mirasel-sample-settings/main.cpp)
target_link_libraries(mirasel-sample-settings PRIVATE mirasel_core)

# The ticket plugin author's tool: check a plugin, draw its ticket into a PNG file.
add_executable(mirasel-ticket ${CMAKE_CURRENT_LIST_DIR}/mirasel-ticket/main.cpp)
target_link_libraries(mirasel-ticket PRIVATE mirasel_core)

# mirasel-ctl: one remote-control command to a running program, its answer printed.
add_executable(mirasel-ctl ${CMAKE_CURRENT_LIST_DIR}/mirasel-ctl/main.cpp
               ${CMAKE_SOURCE_DIR}/src/base/RuntimeFolder.cpp)
target_include_directories(mirasel-ctl PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(mirasel-ctl PRIVATE Qt6::Core Qt6::Network)
target_compile_definitions(mirasel-ctl PRIVATE MIRASEL_VERSION="${PROJECT_VERSION}")

# The built-in panel picture, drawn once at build time and kept among the program's
# resources as raw pixels, so that starting the program loads no font to draw it.
add_executable(mirasel-panel-picture ${CMAKE_CURRENT_LIST_DIR}/mirasel-panel-picture/main.cpp)
target_link_libraries(mirasel-panel-picture PRIVATE mirasel_core)
set_target_properties(mirasel-panel-picture PROPERTIES MIRASEL_BUILD_TOOL ON)
# One picture for every shape of board (rows of cells, digits per fare); the board as built
# is panel.rgb.
set(MIRASEL_PANEL_RGBS)
foreach(shape 1-3 1-4 2-3 2-4 3-3 3-4)
  string(REPLACE "-" ";" rows_digits ${shape})
  if(shape STREQUAL "1-3")
    set(name panel.rgb)
  else()
    set(name panel-${shape}.rgb)
  endif()
  set(rgb ${CMAKE_BINARY_DIR}/generated/${name})
  add_custom_command(OUTPUT ${rgb}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:mirasel-panel-picture> ${rgb} ${rows_digits}
    DEPENDS mirasel-panel-picture
    COMMENT "Drawing the built-in panel picture ${shape}" VERBATIM)
  set_source_files_properties(${rgb} PROPERTIES QT_RESOURCE_ALIAS ${name})
  list(APPEND MIRASEL_PANEL_RGBS ${rgb})
endforeach()
# The arrow saying "Next", for the English side of the strip.
set(rgb ${CMAKE_BINARY_DIR}/generated/next-arrow.rgb)
add_custom_command(OUTPUT ${rgb}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:mirasel-panel-picture> ${rgb} next
  DEPENDS mirasel-panel-picture
  COMMENT "Drawing the built-in Next arrow" VERBATIM)
set_source_files_properties(${rgb} PROPERTIES QT_RESOURCE_ALIAS next-arrow.rgb)
list(APPEND MIRASEL_PANEL_RGBS ${rgb})
qt_add_resources(mirasel_ui mirasel_panel_picture PREFIX /mirasel
  FILES ${MIRASEL_PANEL_RGBS} OPTIONS --no-compress)

# mirasel-gtfs: a route of a GTFS-JP feed into fare data, announcements and a review file.
add_executable(mirasel-gtfs ${CMAKE_CURRENT_LIST_DIR}/mirasel-gtfs/main.cpp)
target_link_libraries(mirasel-gtfs PRIVATE mirasel_import)

# mirasel-tape: what the voice will say for each entry of an announcement file.
add_executable(mirasel-tape ${CMAKE_CURRENT_LIST_DIR}/mirasel-tape/main.cpp)
target_link_libraries(mirasel-tape PRIVATE mirasel_core)
