# lumivar_require_package(<find_package name> <Debian package>): stops configuration with the
# name of the package to install when a system package is missing.
macro(lumivar_require_package name debian)
  find_package(${name} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR "${name} not found: install the Debian package '${debian}' "
                        "(apt-get install ${debian})")
  endif()
endmacro()

# lumivar_require_pkgconfig(<prefix> <pkg-config module> <Debian package>): the same for a
# library found through pkg-config; makes the imported target PkgConfig::<prefix>.
macro(lumivar_require_pkgconfig prefix module debian)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  endif()
  if(NOT ${prefix}_FOUND)
    message(FATAL_ERROR "${module} not found: install the Debian package '${debian}' "
                        "(apt-get install ${debian})")
  endif()
endmacro()

# lumivar_add_test(<name> SOURCES ... LIBS ...): one GoogleTest binary registered with CTest,
# linked with LIBS and GoogleTest only.
function(lumivar_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                                        lumivar_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
