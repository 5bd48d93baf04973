# Install rules: the shared library with its version and SONAME links, the
# header, the two tools, and the files through which an application finds
# the library (pkg-config and a CMake package). The test server and the
# benchmarks are not installed.
#
# Both package files locate the installation from their own place, so an
# installed tree can be moved or unpacked anywhere.
include(CMakePackageConfigHelpers)

install(TARGETS mirvoscli EXPORT mirvoscliTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/ubix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The tools find the library beside them in the installed tree, wherever it is.
foreach(tool ubix_test ubix_hb)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# pkg-config: the prefix is found relative to the folder of the .pc file.
# (A library folder given as an absolute path fixes the prefix instead.)
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(pc_prefix ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH up /prefix/${pkgconfig_dir} /prefix)
  string(REGEX REPLACE "/$" "" up ${up})
  set(pc_prefix "\${pcfiledir}/${up}")
endif()
set(pc_libdir ${CMAKE_INSTALL_FULL_LIBDIR})
set(pc_includedir ${CMAKE_INSTALL_FULL_INCLUDEDIR})
foreach(dir LIBDIR INCLUDEDIR)
  string(TOLOWER ${dir} name)
  if(NOT IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(pc_${name} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/mirvoscli.pc.in ${CMAKE_BINARY_DIR}/mirvoscli.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mirvoscli.pc DESTINATION ${pkgconfig_dir})

# CMake package: find_package(mirvoscli) gives the target mirvoscli::mirvoscli.
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/mirvoscli)
install(EXPORT mirvoscliTargets NAMESPACE mirvoscli:: DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/mirvoscliConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/mirvoscliConfig.cmake
              ${CMAKE_BINARY_DIR}/mirvoscliConfigVersion.cmake
        DESTINATION ${package_dir})
