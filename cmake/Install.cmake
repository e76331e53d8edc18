# What `cmake --install` puts under the prefix, and so what the Debian
# package holds:
#   bin/talvo_to_pc, bin/talvo_board_sim
#   share/applications/ID.desktop          ID is TALVO_APP_ID (cmake/Version.cmake)
#   share/icons/hicolor/*/apps/ID.{png,svg} painted at build time by the program's own artwork code
#   share/metainfo/ID.metainfo.xml
#   share/man/man1/talvo_to_pc.1.gz, talvo_board_sim.1.gz
#   share/doc/talvo-to-pc/copyright, changelog.gz, procedures.md
#   share/talvo-to-pc/procedures/default.toml  the qualification procedure that ships
# Only the two programs are installed: no test, benchmark or build tool.

include(GNUInstallDirs)

# Installing and packaging take what was built and never start a build of
# their own: build first (cmake --build), then cmake --install or cpack. A
# package test can then run cpack while other tests run, without make
# checking the whole tree under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TALVO_PACKAGE_MAINTAINER "Talvo_to_pc developers <talvo-to-pc@talvo.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

install(TARGETS talvo_to_pc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulator works on POSIX pseudo-terminals and serial devices only.
if(TARGET talvo_board_sim AND UNIX)
    install(TARGETS talvo_board_sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
    set(TALVO_ICON_SIZES 16 22 24 32 48 64 128 256)
    set(TALVO_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/talvo-to-pc)
    set(TALVO_PROCEDURE_DIR ${CMAKE_INSTALL_DATADIR}/talvo-to-pc/procedures)
    set(data ${PROJECT_SOURCE_DIR}/data)
    # The release date as the changelog writes it, e.g. "Sun, 13 Dec 2026 12:00:00 +0000".
    execute_process(COMMAND date -u -R -d "${TALVO_RELEASE_DATE} 12:00:00 UTC"
        OUTPUT_VARIABLE TALVO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    set(generated ${PROJECT_BINARY_DIR}/desktop)

    # Icons, painted by talvo_icon_export (tools/icon_export).
    set(theme ${generated}/hicolor)
    set(icon_files)
    foreach(size IN LISTS TALVO_ICON_SIZES)
        list(APPEND icon_files ${theme}/${size}x${size}/apps/${TALVO_APP_ID}.png)
        install(FILES ${theme}/${size}x${size}/apps/${TALVO_APP_ID}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    list(APPEND icon_files ${theme}/scalable/apps/${TALVO_APP_ID}.svg)
    install(FILES ${theme}/scalable/apps/${TALVO_APP_ID}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    add_custom_command(OUTPUT ${icon_files}
        COMMAND talvo_icon_export ${theme} ${TALVO_APP_ID} ${TALVO_ICON_SIZES}
        DEPENDS talvo_icon_export
        COMMENT "Painting the program's icon files"
        VERBATIM)

    # Desktop entry and AppStream file, with the id and version filled in.
    configure_file(${data}/talvo_to_pc.desktop.in ${generated}/${TALVO_APP_ID}.desktop @ONLY)
    configure_file(${data}/talvo_to_pc.metainfo.xml.in ${generated}/${TALVO_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${generated}/${TALVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${generated}/${TALVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # Man pages and the changelog, compressed the way Debian keeps them
    # (gzip -n: no name or time stamp, so the same source gives the same bytes).
    find_program(TALVO_GZIP gzip REQUIRED)
    set(gzipped_files)
    foreach(page talvo_to_pc.1 talvo_board_sim.1 changelog)
        if(page STREQUAL "changelog")
            configure_file(${data}/changelog.in ${generated}/changelog @ONLY)
        else()
            configure_file(${data}/man/${page}.in ${generated}/${page} @ONLY)
        endif()
        add_custom_command(OUTPUT ${generated}/${page}.gz
            COMMAND ${TALVO_GZIP} -9 -n -k -f ${generated}/${page}
            DEPENDS ${generated}/${page}
            VERBATIM)
        list(APPEND gzipped_files ${generated}/${page}.gz)
    endforeach()
    install(FILES ${generated}/talvo_to_pc.1.gz ${generated}/talvo_board_sim.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${data}/copyright ${generated}/changelog.gz ${PROJECT_SOURCE_DIR}/docs/procedures.md
            DESTINATION ${TALVO_PACKAGE_DOC_DIR})
    # The procedures that ship, in the program's data folder.
    install(FILES ${data}/procedures/default.toml DESTINATION ${TALVO_PROCEDURE_DIR})

    add_custom_target(talvo_desktop_files ALL DEPENDS ${icon_files} ${gzipped_files})
endif()
