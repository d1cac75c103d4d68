# Version resources for every Windows binary of the package, all from the one
# version number of project() in the top CMakeLists.txt.
#
# krv5_add_version_resource(<target> DESCRIPTION <text>)
#   Gives <target> a VERSIONINFO resource: fixed file and product version, file type
#   (program, library or sound driver) and the strings CompanyName, FileDescription,
#   FileVersion, ProductName, ProductVersion, OriginalFilename.
# krv5_add_package_version_resources()
#   Does so for each binary of the table below whose target exists in this build.
set(KRV5_COMPANY_NAME "Halvorn")
set(KRV5_PRODUCT_NAME "Vantrel 5.1 Tundra / 7.1 Harbor driver package")

set(KRV5_VERSIONED_BINARIES
  krv5        "Vantrel Envy24HT WDM audio driver"
  KRV5Api     "Vantrel control library"
  AsioKRV5    "Vantrel ASIO driver"
  AsioKRV5Cpl "Vantrel ASIO control panel"
  KRV5Mixer   "Vantrel mixer"
  krv5ctl     "Vantrel card settings tool"
  krv5play    "Vantrel play and record tool"
  krv5mix     "Vantrel mixer device tool"
  asiohost    "ASIO test host")

function(krv5_add_version_resource target)
  cmake_parse_arguments(ARG "" "DESCRIPTION" "" ${ARGN})
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "krv5_add_version_resource(${target}): DESCRIPTION is required")
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  # File types and subtypes as the version resource format numbers them.
  if(type STREQUAL "EXECUTABLE" AND suffix STREQUAL ".sys")
    set(KRV5_RC_FILE_TYPE 3)       # driver
    set(KRV5_RC_FILE_SUBTYPE 9)    # sound driver
  elseif(type STREQUAL "EXECUTABLE")
    set(KRV5_RC_FILE_TYPE 1)       # application
    set(KRV5_RC_FILE_SUBTYPE 0)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(KRV5_RC_FILE_TYPE 2)       # dynamic-link library
    set(KRV5_RC_FILE_SUBTYPE 0)
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    message(FATAL_ERROR "krv5_add_version_resource(${target}): a ${type} carries no version resource")
  endif()
  set(KRV5_RC_FILE_NAME ${output_name}${suffix})
  set(KRV5_RC_INTERNAL_NAME ${output_name})
  set(KRV5_RC_DESCRIPTION ${ARG_DESCRIPTION})
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

function(krv5_add_package_version_resources)
  set(table ${KRV5_VERSIONED_BINARIES})
  while(table)
    list(POP_FRONT table target description)
    if(TARGET ${target})
      krv5_add_version_resource(${target} DESCRIPTION "${description}")
    endif()
  endwhile()
endfunction()
