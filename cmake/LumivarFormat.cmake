# `format` rewrites every source with clang-format; `format-check` fails on unformatted sources.
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
if(CLANG_FORMAT)
  file(GLOB_RECURSE LUMIVAR_FORMAT_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
       ${CMAKE_SOURCE_DIR}/policy/*.h ${CMAKE_SOURCE_DIR}/policy/*.cpp
       ${CMAKE_SOURCE_DIR}/schema/*.h ${CMAKE_SOURCE_DIR}/schema/*.cpp
       ${CMAKE_SOURCE_DIR}/agent/*.h ${CMAKE_SOURCE_DIR}/agent/*.cpp
       ${CMAKE_SOURCE_DIR}/tools/*.h ${CMAKE_SOURCE_DIR}/tools/*.cpp
       ${CMAKE_SOURCE_DIR}/tests/*.h ${CMAKE_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_SOURCE_DIR}/bench/*.h ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${LUMIVAR_FORMAT_SOURCES}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} COMMENT "Formatting sources")
  add_custom_target(format-check COMMAND ${CLANG_FORMAT} --dry-run -Werror ${LUMIVAR_FORMAT_SOURCES}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} COMMENT "Checking source format")
endif()
