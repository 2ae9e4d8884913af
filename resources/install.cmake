# Installation: the two programs, the user guide, the desktop entry and the icon, laid out as the
# freedesktop.org menus and icon themes expect, so that the editor appears in the desktop's menu.
#   bin/flipvane, bin/flipvane-cli
#   share/flipvane/help/html01/...            (found by platform/ui/HelpLocation from bin/../share)
#   share/applications/flipvane.desktop
#   share/icons/hicolor/scalable/apps/flipvane.svg
#   share/metainfo/io.github.flipvane.Flipvane.metainfo.xml  (what software centres show)
#   share/doc/flipvane/copyright                (the licence, where Debian looks for it)
include(GNUInstallDirs)

install(TARGETS flipvane flipvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/flipvane/help)
install(FILES ${CMAKE_SOURCE_DIR}/resources/flipvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/io.github.flipvane.Flipvane.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# OPTIONAL: the logo is drawn separately; an install without it still gives a working menu entry.
install(FILES ${CMAKE_SOURCE_DIR}/resources/flipvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/resources/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/flipvane)
