# Benchmarks: plain executables that print their figures.

# sound_bench: time from SndPlay to the first sound out of the mixer, and MIDI rendering.
add_executable(sound_bench ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_include_directories(sound_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/sound)
target_link_libraries(sound_bench PRIVATE mirasel_core)

# bench_fare: reading a full fare file, and loading it into the table.
add_executable(bench_fare ${CMAKE_CURRENT_LIST_DIR}/bench_fare.cpp)
target_link_libraries(bench_fare PRIVATE mirasel_core)

# bench_dispdata: showing one row on the real windows (offscreen), without sound.
add_executable(bench_dispdata ${CMAKE_CURRENT_LIST_DIR}/bench_dispdata.cpp)
target_link_libraries(bench_dispdata PRIVATE mirasel_ui)

# strip_bench: drawing a stop name, and the CPU share of a scrolling one next to a
# blocking 1 ms loop.
add_executable(strip_bench ${CMAKE_CURRENT_LIST_DIR}/strip_bench.cpp)
target_link_libraries(strip_bench PRIVATE mirasel_ui)

# startup_bench: the program's start, memory and wake-ups next to a bare Qt window with
# one Japanese label (startup_anchor), under an X server of its own; needs Xvfb, xdotool
# and the DAMAGE extension's client library.
pkg_check_modules(XCB_DAMAGE IMPORTED_TARGET xcb xcb-damage)
add_executable(startup_anchor ${CMAKE_CURRENT_LIST_DIR}/startup/anchor.cpp)
target_link_libraries(startup_anchor PRIVATE Qt6::Widgets)
if(XCB_DAMAGE_FOUND)
  add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup/startup_bench.cpp)
  target_link_libraries(startup_bench PRIVATE mirasel_core PkgConfig::XCB_DAMAGE)
  target_include_directories(startup_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  add_dependencies(startup_bench mirasel startup_anchor mirasel-sample-settings)
  target_compile_definitions(startup_bench PRIVATE
    MIRASEL_PROGRAM="$<TARGET_FILE:mirasel>"
    MIRASEL_ANCHOR="$<TARGET_FILE:startup_anchor>"
    MIRASEL_SAMPLE_SETTINGS="$<TARGET_FILE:mirasel-sample-settings>"
    MIRASEL_SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")
endif()

# remote_bench: a remote "next" on the socket to the board changed and painted.
add_executable(remote_bench ${CMAKE_CURRENT_LIST_DIR}/remote_bench.cpp)
target_link_libraries(remote_bench PRIVATE mirasel_ui Qt6::Network)

# zoom_bench: CPU of a scrolling stop name on the board at x1, x2, x4 and full screen.
add_executable(zoom_bench ${CMAKE_CURRENT_LIST_DIR}/zoom_bench.cpp)
target_link_libraries(zoom_bench PRIVATE mirasel_ui)

# bench_seiriken: showing a row with the ticket preview on and the full sample plugin.
add_executable(bench_seiriken ${CMAKE_CURRENT_LIST_DIR}/bench_seiriken.cpp)
target_link_libraries(bench_seiriken PRIVATE mirasel_ui)
target_compile_definitions(bench_seiriken PRIVATE SAMPLES_DIR="${CMAKE_SOURCE_DIR}/samples")

# record_bench: CPU of the program and late frames while recording at 60 fps.
add_executable(record_bench ${CMAKE_CURRENT_LIST_DIR}/record_bench.cpp)
target_link_libraries(record_bench PRIVATE mirasel_ui)

# speech_bench: Open JTalk synthesis, pre-synthesis of a 30-entry route, the cache, and a
# press on a ready entry to its first voice sample out of the mixer.
add_executable(speech_bench ${CMAKE_CURRENT_LIST_DIR}/speech_bench.cpp)
target_link_libraries(speech_bench PRIVATE mirasel_core)

# gtfs_bench: listing a feed of 1,000 stops and 100,000 fare rules, and importing one
# 80-stop pattern from it (folder and zip), and the process's peak memory.
add_executable(gtfs_bench ${CMAKE_CURRENT_LIST_DIR}/gtfs_bench.cpp)
target_include_directories(gtfs_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
target_link_libraries(gtfs_bench PRIVATE mirasel_import ZLIB::ZLIB)
# It builds its feed with the tests' fixture, which writes plain literals.
set_target_properties(gtfs_bench PROPERTIES MIRASEL_TEST ON)

# screens_dump: every window and options page into PNG files, with a hash per screen, for
# comparing two builds pixel by pixel.
add_executable(screens_dump ${CMAKE_CURRENT_LIST_DIR}/screens_dump.cpp)
target_link_libraries(screens_dump PRIVATE mirasel_ui)

# bench_board: a data step on boards of 6, 12 and 18 cells, and an idle paged board's
# wake-ups.
add_executable(bench_board ${CMAKE_CURRENT_LIST_DIR}/bench_board.cpp)
target_link_libraries(bench_board PRIVATE mirasel_ui)

# degit_dump: a hash of every picture the digit cells draw (rows in each face and size,
# the control through its setters, boards after data steps), for comparing two builds.
add_executable(degit_dump ${CMAKE_CURRENT_LIST_DIR}/degit_dump.cpp)
target_link_libraries(degit_dump PRIVATE mirasel_ui)

# names_bench: the stop names of a feed with readings, voiced as the route import gives
# them, judged by Open JTalk's pronunciation inside the announcement.
add_executable(names_bench ${CMAKE_CURRENT_LIST_DIR}/names_bench.cpp)
target_link_libraries(names_bench PRIVATE mirasel_import)

# feed_bench: mirasel-gtfs listing and importing a feed of 5,000 stops and 500,000 fare
# rules next to Python's csv module reading the same files (time and peak memory of each
# process), and the import of a route between stations of 250 to 1,000 poles.
add_executable(feed_bench ${CMAKE_CURRENT_LIST_DIR}/feed_bench.cpp)
target_include_directories(feed_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
target_link_libraries(feed_bench PRIVATE Qt6::Core ZLIB::ZLIB)
target_compile_definitions(feed_bench PRIVATE MIRASEL_GTFS="$<TARGET_FILE:mirasel-gtfs>")
add_dependencies(feed_bench mirasel-gtfs)
set_target_properties(feed_bench PROPERTIES MIRASEL_TEST ON)

# ticket_bench: picking and checking the costliest ticket plugins the format accepts.
add_executable(ticket_bench ${CMAKE_CURRENT_LIST_DIR}/ticket_bench.cpp)
target_include_directories(ticket_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/ticket)
target_link_libraries(ticket_bench PRIVATE mirasel_core ZLIB::ZLIB)

# ride_bench: step lateness of a 60-stop ride at x60 at the board's pixels, CPU and wake-ups
# while riding, and 72 simulated hours of unattended loops.
add_executable(ride_bench ${CMAKE_CURRENT_LIST_DIR}/ride_bench.cpp)
target_link_libraries(ride_bench PRIVATE mirasel_ui)

# editor_bench: the route editor on a route of 301 stops and 148 tickets: opening, pasting
# the whole fares table, typing a cell, and 盤に表示 after an edit.
add_executable(editor_bench ${CMAKE_CURRENT_LIST_DIR}/editor_bench.cpp)
target_link_libraries(editor_bench PRIVATE mirasel_ui)
