# Install layout and the Debian package.
include(GNUInstallDirs)
# Debian keeps a package's documents under its package name, not the project's.
set(quorel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quorel)

install(TARGETS quorel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The C runtime's start files bring the compiler's version note along; a package ships
# the program without it, as Debian's own strip step leaves it.
if(CMAKE_OBJCOPY)
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorel\")")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/com.norvane.brevant.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The manual page, with the project's version, compressed as Debian ships manual pages.
configure_file(${PROJECT_SOURCE_DIR}/packaging/quorel.1.in ${CMAKE_BINARY_DIR}/packaging/quorel.1 @ONLY)
find_program(GZIP gzip)
if(GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/quorel.1.gz
    COMMAND ${GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/quorel.1 > ${CMAKE_BINARY_DIR}/packaging/quorel.1.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/quorel.1
    COMMENT "Compressing the manual page")
  add_custom_target(quorel_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/quorel.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quorel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the package changelog")
  add_custom_target(quorel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${quorel_doc_dir})
else()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quorel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog DESTINATION ${quorel_doc_dir})
endif()

# The headless service as a systemd user unit: systemctl --user enable --now quorel
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorel.service DESTINATION lib/systemd/user)

# The date of this version's release, for the package's changelog and the AppStream
# release entry (one date, in the two forms the two formats want).
set(QUOREL_RELEASE_DATE 2026-12-18)
set(QUOREL_RELEASE_DATE_RFC2822 "Fri, 18 Dec 2026 12:00:00 +0000")

# What software centres list: the AppStream metainfo, its id the desktop entry's.
configure_file(${PROJECT_SOURCE_DIR}/packaging/com.norvane.brevant.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/com.norvane.brevant.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.norvane.brevant.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The package's copyright and changelog, where Debian's policy wants them.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${quorel_doc_dir})
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# The application icon, drawn by the same code as the window's icon.
if(TARGET quorel_icon_tool)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  # Every size a panel, a menu or a software centre asks the icon theme for, and the
  # scalable drawing for the rest.
  set(icon_sizes 16 22 24 32 48 64 128 256 512)
  set(icon_files ${icon_dir}/scalable/apps/com.norvane.brevant.svg)
  foreach(size IN LISTS icon_sizes)
    list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/com.norvane.brevant.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quorel_icon_tool> ${icon_dir} ${icon_sizes} scalable
    DEPENDS quorel_icon_tool
    COMMENT "Rendering the application icon")
  add_custom_target(quorel_icons ALL DEPENDS ${icon_files})
  foreach(size IN LISTS icon_sizes)
    install(FILES ${icon_dir}/${size}x${size}/apps/com.norvane.brevant.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${icon_dir}/scalable/apps/com.norvane.brevant.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps a local port forwarder to a moving iSCSI target running")
# The extended description under the summary; CPack indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorel keeps a local TCP port forwarder running for the iSCSI initiator
on this computer: local clients connect to a local address (127.0.0.1:18082
by default) and every connection is forwarded by socat to the remote iSCSI
target.
.
The target moves, so Quorel reads its host and port from the Location header
of the redirect a discovery URL answers with, follows it when it moves,
restarts the forwarder when it ends, checks that the target answers, and
tells the desktop when it does not.
.
It runs as a tray application with a status, settings and log window, or
without a desktop as a systemd user service, and answers the quorel command
line (status, start, stop, restart, check, show, quit).")
set(CPACK_PACKAGE_CONTACT "Quorel developers <dev@quorel.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorel developers <dev@quorel.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries (Qt's D-Bus module among them) come from shlibdeps; socat is run, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "socat")
# lsof is asked only where the kernel's socket table cannot be (no sock_diag).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lsof, fonts-noto-cjk, qt6-wayland")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
