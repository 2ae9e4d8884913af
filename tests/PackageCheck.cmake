# Builds the Debian package of a built tree with cpack and checks what it holds and what it pulls
# in: the programs, the guide, the menu entry with its icon and GIF association, the software-centre metainfo, the licence, and
# dependencies on the libraries the programs link against (found by dpkg-shlibdeps).
#   cmake -DBUILD_DIR=<build tree> -DWORK_DIR=<scratch folder> -P PackageCheck.cmake
# The package is left uncompressed: the check is about its contents, and compressing programs
# built with sanitizers would take most of the run.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}"
                        -D CPACK_DEBIAN_COMPRESSION_TYPE=none
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${output}")
endif()
file(GLOB packages "${WORK_DIR}/flipvane_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one flipvane_*.deb in ${WORK_DIR}, found ${count}:\n${output}")
endif()
set(problems "")

execute_process(COMMAND dpkg-deb --contents "${packages}" OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
foreach(path ./usr/bin/flipvane ./usr/bin/flipvane-cli ./usr/share/applications/flipvane.desktop
             ./usr/share/icons/hicolor/scalable/apps/flipvane.svg ./usr/share/flipvane/help/html01/index.htm
             ./usr/share/doc/flipvane/copyright ./usr/share/metainfo/io.github.flipvane.Flipvane.metainfo.xml)
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${path}")
  if(NOT listing MATCHES " ${pattern}\n")
    string(APPEND problems "\n  missing ${path}")
  endif()
endforeach()
string(REGEX MATCHALL " \\./[^\n]*" paths "${listing}")
foreach(path ${paths})
  if(NOT path MATCHES "^ \\./(usr(/.*)?)?$")
    string(APPEND problems "\n  installed outside /usr:${path}")
  endif()
endforeach()

foreach(field Package Section Depends)
  execute_process(COMMAND dpkg-deb --field "${packages}" ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${field} "${value}")
endforeach()
if(NOT Package STREQUAL "flipvane" OR NOT Section STREQUAL "graphics")
  string(APPEND problems "\n  Package '${Package}', Section '${Section}'")
endif()
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libavformat[0-9]+ libavcodec[0-9]+
                libswscale[0-9]+ libavutil[0-9]+ libjpeg62-turbo libxcb-shm0 libxcb-xfixes0 libxcb-damage0 libxcb-randr0)
  if(NOT Depends MATCHES "(^|, )${library}")
    string(APPEND problems "\n  Depends lacks ${library}: ${Depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb --extract "${packages}" "${WORK_DIR}/root" COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS "${WORK_DIR}/root/usr/share/applications/flipvane.desktop" entry)
foreach(line "Exec=flipvane %F" "MimeType=image/gif;" "Icon=flipvane" "Type=Application")
  if(NOT line IN_LIST entry)
    string(APPEND problems "\n  the desktop entry lacks '${line}'")
  endif()
endforeach()
# Debian's own validator, as desktops and lintian read the entry (an unknown Version is an error).
execute_process(COMMAND desktop-file-validate "${WORK_DIR}/root/usr/share/applications/flipvane.desktop"
                RESULT_VARIABLE validated OUTPUT_VARIABLE validation ERROR_VARIABLE validation)
if(NOT validated EQUAL 0)
  string(APPEND problems "\n  desktop-file-validate: ${validation}")
endif()
# AppStream's validator, as software centres and Debian's archive read the metainfo: the tree as
# installed, so the metainfo's desktop entry and icon are checked to be there too.
execute_process(COMMAND appstreamcli validate-tree --no-net "${WORK_DIR}/root"
                RESULT_VARIABLE validated OUTPUT_VARIABLE validation ERROR_VARIABLE validation)
if(NOT validated EQUAL 0)
  string(APPEND problems "\n  appstreamcli validate-tree: ${validation}")
endif()
file(STRINGS "${WORK_DIR}/root/usr/share/doc/flipvane/copyright" licence REGEX "^License:")
if(NOT licence STREQUAL "License: GPL-3.0-or-later")
  string(APPEND problems "\n  copyright names '${licence}'")
endif()

if(problems)
  message(FATAL_ERROR "${packages}:${problems}")
endif()
message(STATUS "${packages}: ${Depends}")
