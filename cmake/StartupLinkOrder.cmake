# At start-up the dynamic loader resolves every symbol the program and its libraries refer to by
# searching the loaded libraries in order: the program's own list first, then what those libraries
# need. Most lookups end in the C library, the C++ library or Qt, so naming those first makes each
# lookup short; linked in the default order they come after the rarely used libraries (X11
# extensions, PipeWire, WebP, SVG, D-Bus), which every lookup then passes. For flipvane-cli this
# is about a fifth of its start-up, paid on every run. (-Wl, hands Qt's files to the linker at
# this place; as ordinary link items CMake would move them behind the libraries that need them.)
function(flipvane_startup_link_order target)
  target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" -l:libc.so.6 -lstdc++
                        "-Wl,$<TARGET_LINKER_FILE:Qt6::Core>" "-Wl,$<TARGET_LINKER_FILE:Qt6::Gui>" "-Wl,--pop-state")
endfunction()
