# package_binaries: the Windows programs and libraries a user runs (run-card.sh
# builds just these, not the tests), collected once the whole tree is read.
if(NOT WIN32)
  return()
endif()
add_custom_target(package_binaries)
function(krv5_collect_package_binaries)
  foreach(target KRV5Api AsioKRV5 AsioKRV5Cpl KRV5Mixer krv5ctl krv5play krv5mix window-probe)
    if(TARGET ${target})
      add_dependencies(package_binaries ${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL krv5_collect_package_binaries)
