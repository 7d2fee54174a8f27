# Sources of src/ride: rides by timetable and GPS. No widgets: a clock or positions in, the
# board's steps and the announcements out. gpsd's client library is opened when the first
# GPS ride starts, by the file name of the library its gps.h belongs to.
find_path(GPS_INCLUDE_DIR gps.h REQUIRED)
find_library(GPS_LIBRARY gps REQUIRED)
file(REAL_PATH ${GPS_LIBRARY} GPS_LIBRARY_FILE)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${GPS_LIBRARY_FILE} OUTPUT_VARIABLE gps_headers
                ERROR_QUIET)
if(gps_headers MATCHES "SONAME +([^ \n]+)")
  set(GPS_SONAME ${CMAKE_MATCH_1})
else()
  get_filename_component(GPS_SONAME ${GPS_LIBRARY_FILE} NAME)
endif()
target_sources(mirasel_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GpsSource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nmea.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestChime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RideRunner.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/GpsSource.cpp PROPERTIES
  COMPILE_DEFINITIONS MIRASEL_GPS_SONAME="${GPS_SONAME}")
