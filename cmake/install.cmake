# Installed like a Linux program: `cmake --install build --prefix /usr` (DESTDIR too) puts velmo in
# bin, velmo-window in libexec/velmo, noise.pcm and the help pages in share/velmo, and the desktop
# entry, MIME type, icons, manual page and AppStream file in the system's places; `cpack -G DEB`
# in the build folder makes the Debian package of the same files.
include(GNUInstallDirs)

# The version the program shows, from its one place.
file(STRINGS ${PROJECT_SOURCE_DIR}/shell/version.h velmoVersionLine REGEX "programVersion\\[\\] = \"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" VELMO_VERSION "${velmoVersionLine}")

set(velmoHelpersDir ${CMAKE_INSTALL_LIBEXECDIR}/velmo)
set(velmoDataDir ${CMAKE_INSTALL_DATADIR}/velmo)

# The program finds its parts from its own folder, relative to the install's prefix, so that the
# same build works under any prefix given at install time, below a DESTDIR, or moved whole. A
# folder configured outside the prefix stays absolute.
function(velmoInPrefix out folder)
  set(part ${folder})
  if(IS_ABSOLUTE "${folder}")
    file(RELATIVE_PATH part ${CMAKE_INSTALL_PREFIX} ${folder})
    if(part STREQUAL "" OR part MATCHES "^\\.\\.")
      set(part ${folder})
    endif()
  endif()
  set(${out} ${part} PARENT_SCOPE)
endfunction()
velmoInPrefix(velmoProgramsPart ${CMAKE_INSTALL_BINDIR})
velmoInPrefix(velmoHelpersPart ${velmoHelpersDir})
velmoInPrefix(velmoDataPart ${velmoDataDir})
target_compile_definitions(velmoBase PRIVATE VELMO_INSTALL_PROGRAMS="${velmoProgramsPart}"
  VELMO_INSTALL_HELPERS="${velmoHelpersPart}" VELMO_INSTALL_DATA="${velmoDataPart}")

# The desktop entry, the MIME package and the icons, made by the code the program registers
# them with.
add_executable(makeDesktopFiles tools/makeDesktopFiles.cpp)
target_link_libraries(makeDesktopFiles PRIVATE velmoShell)
set(velmoDesktopDir ${CMAKE_CURRENT_BINARY_DIR}/desktop)
# The icons lie in one folder per size, as in the hicolor theme.
add_custom_command(OUTPUT ${velmoDesktopDir}/velmo.desktop ${velmoDesktopDir}/velmo.xml
  COMMAND makeDesktopFiles ${velmoDesktopDir}
  DEPENDS makeDesktopFiles
  COMMENT "Writing the desktop entry, the MIME package and the icons")

# The manual page, compressed as Debian keeps them, and the AppStream file, with the version.
set(VELMO_PICTURES "https://raw.githubusercontent.com/velmo/velmo/main/docs" CACHE STRING
  "Where the AppStream file's screenshots (the README's pictures, docs/*.png) are published")
set(velmoPackagingDir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/velmo.1 ${velmoPackagingDir}/velmo.1 @ONLY)
configure_file(packaging/io.github.velmo.velmo.metainfo.xml ${velmoPackagingDir}/io.github.velmo.velmo.metainfo.xml
  @ONLY)
add_custom_command(OUTPUT ${velmoPackagingDir}/velmo.1.gz
  COMMAND gzip -9 -n -c ${velmoPackagingDir}/velmo.1 > ${velmoPackagingDir}/velmo.1.gz
  DEPENDS ${velmoPackagingDir}/velmo.1
  COMMENT "Compressing the manual page")
configure_file(packaging/changelog ${velmoPackagingDir}/changelog @ONLY)
add_custom_command(OUTPUT ${velmoPackagingDir}/changelog.gz
  COMMAND gzip -9 -n -c ${velmoPackagingDir}/changelog > ${velmoPackagingDir}/changelog.gz
  DEPENDS ${velmoPackagingDir}/changelog
  COMMENT "Compressing the changelog")
add_custom_target(installedFiles ALL
  DEPENDS ${velmoDesktopDir}/velmo.desktop ${velmoPackagingDir}/velmo.1.gz ${velmoPackagingDir}/changelog.gz)

install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velmoWindow RUNTIME DESTINATION ${velmoHelpersDir})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/noise.pcm resources/help.htm resources/help-en.htm
  DESTINATION ${velmoDataDir})
install(FILES ${velmoDesktopDir}/velmo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velmoDesktopDir}/velmo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${velmoDesktopDir}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${velmoPackagingDir}/velmo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${velmoPackagingDir}/io.github.velmo.velmo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/copyright ${velmoPackagingDir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmo)

# The Debian package: the dependencies computed from the programs' libraries, the fonts the
# window draws with, and scripts that tell the desktop of the entry and the file type.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${VELMO_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmo Sound Tool developers")
set(CPACK_PACKAGE_CONTACT "Velmo Sound Tool developers <maintainers@users.noreply.c-seed-9f3a2476.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "short sound synthesis into WAV files")
# The package's long description, in lines short enough for a terminal.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Velmo builds short sounds by synthesis. A sound project is a list of tracks,\n"
  "each a chain of effects: a tone generator playing a drawn waveform, a stretch\n"
  "of a WAV file, a microphone recording or noise makes the sound, and envelopes,\n"
  "speed curves, reversal, repetition with decay and a drawn equalizer transform\n"
  "it. The tracks are mixed into a 16-bit mono WAV file.\n"
  "\n"
  "The window shows a pocket computer's touch screen, in Russian or in English,\n"
  "with a live spectrum analyser of the microphone; the velmo render command\n"
  "renders a project without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xdg-utils, desktop-file-utils, shared-mime-info")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(VELMO_TESTS)
  add_subdirectory(tests/install)
endif()
