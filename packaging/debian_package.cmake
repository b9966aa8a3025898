# The Debian package of what `cmake --install` puts in place, built with `cpack -G DEB` in a release
# build. Libraries come from dpkg-shlibdeps; the rest of what the program loads at run time is named
# here: the QML modules the screens import, Qt's platform plugins, the SVG icon engine and a font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dalvane)
set(CPACK_PACKAGE_VENDOR "The Dalvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Set the creation date of movies to their recording date")
set(CPACK_PACKAGE_DESCRIPTION
  "Movies copied off a phone or a memory card carry the date of the copy as their creation date. "
  "Dalvane reads when each movie was recorded from its own metadata and sets the file's creation "
  "date to it, on NTFS disks (through ntfs-3g) and SMB shares. Only the creation date is written, "
  "and the modification time when the user turns that on.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/dalvane/dalvane)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Dalvane developers")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries, which no other package provides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR}/dalvane)
set(dalvane_run_time_packages
  qml6-module-qtqml
  qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
  qml6-module-qtquick
  qml6-module-qtquick-controls
  # The folder dialog of "Take dates from originals…", and the list it shows.
  qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qtquick-layouts
  qml6-module-qtquick-templates
  qml6-module-qtquick-window
  qt6-qpa-plugins
  libqt6svg6
  "fonts-dejavu-core | fonts-freefont-ttf"
)
list(JOIN dalvane_run_time_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Writing creation dates on NTFS disks goes through ntfs-3g; Wayland sessions use Qt's own plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ntfs-3g, qt6-wayland")

include(CPack)
