# Sources of src/ride: rides by timetable and GPS. No widgets: a clock or positions in, the
# board's steps and the announcements out.
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Nmea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideGeometry.cpp)
