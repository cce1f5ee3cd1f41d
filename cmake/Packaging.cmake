# Install layout and the Debian package.
include(GNUInstallDirs)

install(TARGETS quorel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
else()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quorel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The headless service as a systemd user unit: systemctl --user enable --now quorel
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quorel.service DESTINATION lib/systemd/user)

# The application icon, drawn by the same code as the window's icon.
if(TARGET quorel_icon_tool)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons)
  set(icon_sizes 32 48 64 128 256 512)
  set(icon_files)
  foreach(size IN LISTS icon_sizes)
    list(APPEND icon_files ${icon_dir}/${size}x${size}/apps/com.norvane.brevant.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:quorel_icon_tool> ${icon_dir} ${icon_sizes}
    DEPENDS quorel_icon_tool
    COMMENT "Rendering the application icon")
  add_custom_target(quorel_icons ALL DEPENDS ${icon_files})
  foreach(size IN LISTS icon_sizes)
    install(FILES ${icon_dir}/${size}x${size}/apps/com.norvane.brevant.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Keeps a local port forwarder to a moving iSCSI target running")
set(CPACK_PACKAGE_CONTACT "Quorel developers <dev@quorel.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorel developers <dev@quorel.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libqt6dbus6 is also found by shlibdeps; named here because notifications need it at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "socat, libqt6dbus6")
# lsof is asked only where the kernel's socket table cannot be (no sock_diag).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lsof, fonts-noto-cjk, qt6-wayland")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
