# The folders depend one way: platform <- gif, imaging <- tools <- editor. A lower folder that
# includes a header of a higher one fails here, naming the file and the line.
#   cmake -DSOURCE_DIR=<repository> -P LayeringCheck.cmake
set(rules
    "platform:gif|imaging|tools|editor"
    "gif:tools|editor"
    "imaging:tools|editor"
    "tools:editor")
set(violations "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 higher)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${higher})/")
    foreach(line ${lines})
      file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
      string(APPEND violations "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "headers included against the direction platform <- gif, imaging <- tools <- editor:${violations}")
endif()
