# The Debian package, made from the install rules (install.cmake) in a configured and built tree:
#   cd build && cpack -G DEB        ->  build/flipvane_<version>_<arch>.deb
# It installs with `apt install ./flipvane_*.deb`: the libraries the programs link against are
# found by dpkg-shlibdeps and become the package's dependencies, so apt brings them in.
# Qt loads the plugin that draws the SVG icons at run time, which no linker sees: its package is
# named outright (below, with FFmpeg's), and the one that reads more picture formats (TIFF, WebP,
# TGA) is recommended.
# The licence is stated in share/doc/flipvane/copyright (install.cmake), as Debian keeps it.
set(CPACK_PACKAGE_NAME flipvane)
set(CPACK_PACKAGE_VENDOR "Flipvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for animated GIF pictures")
set(CPACK_PACKAGE_DESCRIPTION
    "Flipvane builds, edits, previews and optimises animated GIF pictures: frames from pictures, \
other GIFs and videos, delays, transparency, disposal, palettes and loops. flipvane-cli does the \
same work from the command line.")
set(CPACK_PACKAGE_CONTACT "Flipvane maintainers <maintainers@flipvane.invalid>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/flipvane/flipvane")
set(CPACK_PACKAGE_INSTALL_DIRECTORY flipvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# FFmpeg is opened at run time as well (platform/FFmpegLibrary), in the major versions the program
# was built against, which Debian puts in the package names (libavcodec59).
set(flipvane_ffmpeg_packages "")
foreach(library libavutil libavcodec libavformat libswscale)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${library}_VERSION}")
  list(APPEND flipvane_ffmpeg_packages "${library}${major}")
endforeach()
list(JOIN flipvane_ffmpeg_packages ", " flipvane_ffmpeg_depends)
# So are libjpeg (platform/JpegLibrary; Debian's libjpeg of the 6b interface the program is built
# against) and the libraries of screen recording: the X11 extensions
# (platform/XcbExtensionLibraries) and PipeWire (platform/PipeWireLibrary).
set(flipvane_loaded_depends
    "libjpeg62-turbo, libxcb-shm0, libxcb-xfixes0, libxcb-damage0, libxcb-randr0, libpipewire-0.3-0")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, ${flipvane_ffmpeg_depends}, ${flipvane_loaded_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")

include(CPack)
