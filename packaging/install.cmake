# Installing: the program and the tools of tools/ to bin (build tools such as
# mirasel-panel-picture excepted), each with a manual page made from its --help, the sample
# routes and sounds to share/mirasel, the user documentation to share/doc/mirasel, a
# desktop entry, the icon at every size and AppStream metadata. debian/ packages the same;
# scripts/package-deb.sh builds and checks that package.
include(GNUInstallDirs)

# Chosen once: the desktop entry's name, the icon's, the AppStream id and the application's
# desktop file name are all this.
set(MIRASEL_APP_ID jp.mirasel.mirasel)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             MIRASEL_APP_ID="${MIRASEL_APP_ID}")
# An installed copy keeps its settings in the user's configuration folder; the program knows
# one by this folder (src/settings/mdlIniIoEx).
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/settings/mdlIniIoEx.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS MIRASEL_INSTALL_BINDIR="${CMAKE_INSTALL_FULL_BINDIR}")

# mirasel-ctl --help names the protocol's document where it is installed.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/tools/mirasel-ctl/main.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS MIRASEL_DOCDIR="${CMAKE_INSTALL_FULL_DOCDIR}")

# A package build wants every page and icon; a plain build makes do without the tools.
option(MIRASEL_PACKAGE "Fail when the manual pages or icons cannot be made" OFF)
if(MIRASEL_PACKAGE)
  find_program(HELP2MAN help2man REQUIRED)
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
else()
  find_program(HELP2MAN help2man)
  find_program(RSVG_CONVERT rsvg-convert)
  if(NOT HELP2MAN)
    message(STATUS "help2man not found: no manual pages are made")
  endif()
  if(NOT RSVG_CONVERT)
    message(STATUS "rsvg-convert not found: no PNG icons are made")
  endif()
endif()

# The zint library file this build opens, for the package's dependency (debian/rules).
file(WRITE ${CMAKE_BINARY_DIR}/packaging/zint-soname "${ZINT_SONAME}\n")

set(MIRASEL_SAMPLES_DIR ${CMAKE_INSTALL_FULL_DATADIR}/mirasel/samples)
# An installed copy's first start takes the sample settings from here.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/settings/SampleSettings.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS MIRASEL_INSTALL_SAMPLESDIR="${MIRASEL_SAMPLES_DIR}")

# The programs for users: the simulator and every executable built from tools/, so that a
# tool added there is installed with its manual page; a build tool sets MIRASEL_BUILD_TOOL.
set(MIRASEL_INSTALLED_PROGRAMS mirasel)
get_property(mirasel_all_targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(t ${mirasel_all_targets})
  get_target_property(type ${t} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    continue()
  endif()
  get_target_property(build_tool ${t} MIRASEL_BUILD_TOOL)
  get_target_property(sources ${t} SOURCES)
  list(GET sources 0 first_source)
  string(FIND "${first_source}" "${CMAKE_SOURCE_DIR}/tools/" at)
  if(at EQUAL 0 AND NOT build_tool)
    list(APPEND MIRASEL_INSTALLED_PROGRAMS ${t})
  endif()
endforeach()
install(TARGETS ${MIRASEL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(HELP2MAN)
  set(man_pages)
  foreach(program ${MIRASEL_INSTALLED_PROGRAMS})
    set(page ${CMAKE_BINARY_DIR}/packaging/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}>
              -DOUTPUT=${page} -DDOCDIR=${CMAKE_INSTALL_FULL_DOCDIR}
              -P ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
      DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/manpage.cmake
      COMMENT "Manual page of ${program}" VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The samples' description is documentation, kept with the rest of it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mirasel/samples
        PATTERN ROUTES.md EXCLUDE)
# The documents keep the tree's layout, so that what the README names (docs/…, samples/…,
# HACKING.md, LICENSE) is found beside it, and every picture a document shows beside that.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/HACKING.md
              ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${CMAKE_SOURCE_DIR}/samples/ROUTES.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/samples)

set(MIRASEL_PROVIDED_BINARIES)
foreach(program ${MIRASEL_INSTALLED_PROGRAMS})
  string(APPEND MIRASEL_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/mirasel.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mirasel.mime.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mirasel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${MIRASEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mirasel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MIRASEL_APP_ID}.svg)
# Menus and docks that show no SVG take these, drawn from the SVG by the build.
if(RSVG_CONVERT)
  set(icons)
  foreach(size 16 24 32 48 64 128 256)
    set(icon ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/${MIRASEL_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon}
              ${CMAKE_CURRENT_LIST_DIR}/mirasel.svg
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mirasel.svg
      COMMENT "Icon at ${size} px" VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(icons ALL DEPENDS ${icons})
endif()
