# Installation (cmake --install, DESTDIR honoured) and the Debian package.
#
#   bin/tolvi                                the program
#   libexec/xscreensaver/tolvi               a link to it, where xscreensaver looks
#   share/xscreensaver/config/tolvi.xml      its description for xscreensaver-settings
#   share/applications/tolvi-settings.desktop  "Tolvi settings" (tolvi /c)
#   share/icons/hicolor/NxN/apps/tolvi.png   the icon, made from the embedded one
#   share/man/man1/tolvi.1                   the manual page
include(GNUInstallDirs)

set(TOLVI_INSTALL_STAGE ${CMAKE_BINARY_DIR}/install-stage)

# The icon sizes, made by the make-icons tool at build time.
set(TOLVI_ICON_DIR ${TOLVI_INSTALL_STAGE}/icons)
add_custom_command(
  OUTPUT ${TOLVI_ICON_DIR}/32x32/apps/tolvi.png
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TOLVI_ICON_DIR}
  COMMAND make-icons ${TOLVI_ICON_DIR}
  DEPENDS make-icons ${CMAKE_SOURCE_DIR}/assets/dialog_icon.png
  COMMENT "Making the hicolor icons")
add_custom_target(tolvi_icons ALL DEPENDS ${TOLVI_ICON_DIR}/32x32/apps/tolvi.png)

# The manual page carries the version.
configure_file(${CMAKE_SOURCE_DIR}/data/tolvi.1 ${TOLVI_INSTALL_STAGE}/tolvi.1 @ONLY)

# The host's entry: a relative link, so it holds under any prefix and DESTDIR.
file(MAKE_DIRECTORY ${TOLVI_INSTALL_STAGE}/hack)
file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/tolvi ${TOLVI_INSTALL_STAGE}/hack/tolvi SYMBOLIC)

install(TARGETS tolvi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOLVI_INSTALL_STAGE}/hack/tolvi DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
install(FILES ${CMAKE_SOURCE_DIR}/data/tolvi.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_SOURCE_DIR}/data/tolvi-settings.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${TOLVI_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${TOLVI_INSTALL_STAGE}/tolvi.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: the same files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tolvi developers <tolvi@tolvi.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture screen saver with wave effects")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Shows the pictures of one folder one after another, each drawn through a moving\n"
       "wave effect, as a screen saver of xscreensaver (tolvi --root) or on its own\n"
       "(tolvi /s). Pictures and effects are chosen in its own settings (tolvi /c).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOLVI_HOME_URL})
# The linked libraries come from dpkg-shlibdeps; the WMF loader and the fonts
# are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwmf0.2-7-gtk, fonts-urw-base35, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
# The idle daemon that starts the saver on a Wayland session.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "swayidle")
# Only the program and its data: the tests and tools stay out.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};tolvi;ALL;/")
include(CPack)
