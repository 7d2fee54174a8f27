cmake_minimum_required(VERSION 3.25)
# Every folder includes only what is below it, so no two folders include each other except
# the two windows' folders (app and panel), which know each other: run as
# "cmake -DSRC=<src folder> -P layers.cmake". Each rule names a folder and the folders its
# files may include besides their own. The settings include no window (the voice's values
# they hold are sound's); sound and remote
# include no settings and no window, and declare what they need of the panel as an
# interface it implements (TapePanel, RemoteBoard, RideBoard); the rides include only base. The route
# editor's model (route) is core; its window (editor) sits below the two windows.
set(rules
  "base:"
  "fare:base"
  "ticket:base"
  "widgets:base,ticket"
  "settings:base,sound,ticket,widgets"
  "sound:base,ticket"
  "import:base,fare,ride,sound"
  "remote:base"
  "ride:base"
  "route:base,fare,ride,sound"
  "editor:base,fare,ride,route,settings,sound,ticket,widgets"
  "panel:app,base,editor,fare,import,remote,ride,route,settings,sound,ticket,widgets"
  "app:base,editor,fare,import,panel,remote,ride,route,settings,sound,ticket,widgets")

set(failures "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(allowed ${folder})
  if(n GREATER 1)
    list(GET parts 1 more)
    string(REPLACE "," ";" more "${more}")
    list(APPEND allowed ${more})
  endif()
  file(GLOB files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^#include \"[A-Za-z0-9_.-]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([A-Za-z0-9_.-]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed)
        file(RELATIVE_PATH rel ${SRC} ${f})
        string(APPEND failures "  ${rel}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Every file the programs write goes through base/SafeWrite: QSaveFile reports success after
# a failed last flush (Qt 6.4) and writes through a link at the target.
file(GLOB_RECURSE writers ${SRC}/*.cpp ${SRC}/*.h ${SRC}/../tools/*.cpp ${SRC}/../tools/*.h)
foreach(f ${writers})
  file(STRINGS ${f} saves REGEX "^#include <QSaveFile>")
  if(saves)
    file(RELATIVE_PATH rel ${SRC}/.. ${f})
    string(APPEND failures "  ${rel}: #include <QSaveFile> (write through base/SafeWrite.h)\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "A folder includes one it must not:\n${failures}")
endif()
