# A Debian package of the installed layout: cpack -G DEB in the build folder (or the target
# "package"). Dependencies come from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zanto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zanto")
set(CPACK_PACKAGE_CONTACT "Zanto developers <zanto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Music player and companion of the Zanto KP50 portable player")
set(CPACK_PACKAGE_DESCRIPTION "Plays MP3, WAVE, MIDI and RealAudio files, playlists and audio CDs, \
and shows, edits and fills the memories of the Zanto KP50 portable player on the parallel port \
(kp50 on a terminal).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time on first use (the first web address, the first sound, the first CD), so not
# found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libsdl2-2.0-0, libcdio19, libcdio-cdda2, libcdio-paranoia2")
# The MIDI plug-in renders with the General MIDI SoundFont at /usr/share/sounds/sf2/default-GM.sf2.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "playerctl")
include(CPack)

# The package built, its contents checked, unpacked into a scratch root and run from there. It
# packs what the build made, so it runs after a full build (as the README's test command does).
find_program(ZANTO_DPKG_DEB dpkg-deb)
if(ZANTO_DPKG_DEB AND NOT ZANTO_SANITIZE)
  add_test(NAME package_installs_and_runs
           COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/package-test.sh
                   ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR} "${ZANTO_INSTALLED_PROGRAMS}"
                   "${ZANTO_INSTALLED_PLUGINS}")
  set_tests_properties(package_installs_and_runs PROPERTIES LABELS package TIMEOUT 600
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIODRIVER=dummy")
endif()
find_program(ZANTO_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(ZANTO_DESKTOP_FILE_VALIDATE)
  add_test(NAME desktop_entry_is_valid
           COMMAND ${ZANTO_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/packaging/zantodesk.desktop)
  set_tests_properties(desktop_entry_is_valid PROPERTIES LABELS package)
endif()
if(TARGET kp50 AND EXISTS /usr/share/bash-completion/bash_completion)
  add_test(NAME kp50_bash_completion
           COMMAND ${PROJECT_SOURCE_DIR}/packaging/tests/completion-test.sh $<TARGET_FILE:kp50>
                   ${PROJECT_SOURCE_DIR}/packaging/kp50.bash)
  set_tests_properties(kp50_bash_completion PROPERTIES LABELS package)
endif()
