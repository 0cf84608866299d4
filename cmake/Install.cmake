# The installed layout. The programs find "Plug-in" and "Help" beside their real location, so they
# live together with their private libraries in lib/zanto; bin/ holds symbolic links to them.
#   bin/{zantodesk,kp50,zantoctl,zantoplay} -> ../lib/zanto/...
#   lib/zanto/{programs, libraries, Plug-in/*.hma, Help/}
#   share/{applications,icons/hicolor,mime/packages,man/man1,bash-completion/completions}
#   lib/udev/rules.d, lib/modules-load.d (port access without root)
# Targets that are not part of this tree yet are left out, so configuring never depends on them.
include(GNUInstallDirs)

set(ZANTO_INSTALL_DIR lib/zanto)
set(ZANTO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

set(ZANTO_INSTALLED_PROGRAMS "")
foreach(program zantodesk kp50 zantoctl zantoplay)
  if(TARGET ${program})
    list(APPEND ZANTO_INSTALLED_PROGRAMS ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${program} RUNTIME DESTINATION ${ZANTO_INSTALL_DIR})
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK ../${ZANTO_INSTALL_DIR}/${program}
           \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
  endif()
endforeach()

foreach(library zanto_events memview_link memview)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${ZANTO_INSTALL_DIR})
  endif()
endforeach()

zanto_plugins(ZANTO_INSTALLED_PLUGINS)
foreach(plugin ${ZANTO_INSTALLED_PLUGINS})
  set_target_properties(${plugin} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${plugin} LIBRARY DESTINATION ${ZANTO_INSTALL_DIR}/Plug-in)
endforeach()
# The help files, when the build makes them.
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Help DESTINATION ${ZANTO_INSTALL_DIR} OPTIONAL)

# The desktop: entry, icon at the theme's sizes, the playlist type.
install(FILES ${ZANTO_PACKAGING_DIR}/zantodesk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET zanto_theme_icons)
  install(DIRECTORY ${ZANTO_THEME_ICONS_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
endif()
install(FILES ${ZANTO_PACKAGING_DIR}/zanto-playlist.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME zanto.xml)

# Port access without root: the ports for the lp group, the drivers loaded at boot.
install(FILES ${ZANTO_PACKAGING_DIR}/60-zanto-parport.rules DESTINATION lib/udev/rules.d)
install(FILES ${ZANTO_PACKAGING_DIR}/zanto-parport.conf DESTINATION lib/modules-load.d)

if(TARGET kp50)
  install(FILES ${ZANTO_PACKAGING_DIR}/kp50.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kp50)
endif()

# Manual pages from each program's --help text, made when the program is built.
set(zanto_summary_zantodesk "the Zanto desktop player and KP50 companion")
set(zanto_summary_kp50 "work on the Zanto KP50 player's memory from a terminal")
set(zanto_summary_zantoctl "control a running zantodesk from a terminal")
set(zanto_summary_zantoplay "play music files through the decoder plug-ins on a terminal")
set(ZANTO_MAN_PAGES "")
foreach(program ${ZANTO_INSTALLED_PROGRAMS})
  set(others ${ZANTO_INSTALLED_PROGRAMS})
  list(REMOVE_ITEM others ${program})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
            "-DSUMMARY=${zanto_summary_${program}}" -DVERSION=${PROJECT_VERSION}
            "-DSEE_ALSO=${others}" -DOUTPUT=${page} -P ${ZANTO_PACKAGING_DIR}/ManPage.cmake
    DEPENDS ${program} ${ZANTO_PACKAGING_DIR}/ManPage.cmake
    COMMENT "Writing the manual page of ${program}"
    VERBATIM)
  list(APPEND ZANTO_MAN_PAGES ${page})
endforeach()
add_custom_target(zanto_man_pages ALL DEPENDS ${ZANTO_MAN_PAGES})
install(FILES ${ZANTO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
