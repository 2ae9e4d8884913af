# The programs load the libraries only some of their work uses (FFmpeg, libjpeg, PipeWire, the
# X11 extensions of screen recording) when that work first needs them (platform/*Library): none
# of them may be among the libraries the loader maps at every start, which each run of
# flipvane-cli pays for.
#   cmake -DPROGRAMS="<program>;..." -P StartupLibrariesCheck.cmake
cmake_minimum_required(VERSION 3.25)
set(loaded_when_needed libavcodec libavformat libavutil libswscale libjpeg libpipewire libxcb-shm libxcb-xfixes
                       libxcb-damage libxcb-randr)
set(problems "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND readelf --dynamic "${program}" RESULT_VARIABLE result OUTPUT_VARIABLE dynamic
                  ERROR_VARIABLE dynamic)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${program}:\n${dynamic}")
  endif()
  foreach(library IN LISTS loaded_when_needed)
    if(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${library}[-.]")
      string(APPEND problems "\n  ${program} needs ${library} at start")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Libraries loaded at start that should be loaded when needed:${problems}")
endif()
