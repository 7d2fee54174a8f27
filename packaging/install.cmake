# Installing and packaging: the program and its tools to bin, the sample routes and
# sounds to share/mirasel, a desktop entry, the icon and AppStream metadata; `cpack -G DEB`
# makes a Debian package of the same (scripts/package-deb.sh builds and checks it).
include(GNUInstallDirs)

set(MIRASEL_SAMPLES_DIR ${CMAKE_INSTALL_FULL_DATADIR}/mirasel/samples)

set(MIRASEL_INSTALLED_PROGRAMS mirasel)
foreach(tool mirasel-hy3 mirasel-gtfs mirasel-sample-settings mirasel-ctl mirasel-ticket
             mirasel-panel-picture)
  if(TARGET ${tool})
    list(APPEND MIRASEL_INSTALLED_PROGRAMS ${tool})
  endif()
endforeach()
install(TARGETS ${MIRASEL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mirasel/samples)

configure_file(${CMAKE_CURRENT_LIST_DIR}/mirasel.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/mirasel.desktop @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mirasel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/mirasel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/mirasel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/mirasel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/packaging/mirasel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME mirasel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirasel")
set(CPACK_PACKAGE_CONTACT "Mirasel maintainers <maintainers@mirasel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fare display simulator of a Japanese route bus")
set(CPACK_PACKAGE_DESCRIPTION "A desktop simulator of the fare display unit at the front \
of a Japanese route bus, worked from the driver's control panel, with sample routes and sounds.")
# The paths written into the desktop entry are those of the configured prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker does not see: the X11 platform plugin, the faces the layouts name,
# Qt's Japanese texts, and the sound and barcode libraries, which are opened at run time
# (zint's package is named after the library file this build opens, libzint.so.2.11 ->
# libzint2.11).
string(REGEX REPLACE "^libzint\\.so\\.(.+)$" "libzint\\1" MIRASEL_ZINT_PACKAGE "${ZINT_SONAME}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n, libsdl2-2.0-0, libsdl2-mixer-2.0-0, libasound2, ${MIRASEL_ZINT_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libfluidsynth3, timgm6mb-soundfont, open-jtalk, open-jtalk-mecab-naist-jdic, hts-voice-nitech-jp-atr503-m001, ffmpeg")
include(CPack)
