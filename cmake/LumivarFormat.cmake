# `format` rewrites every C++ source of the project with clang-format (style: .clang-format);
# `format-check` fails, naming the files, when any source is not formatted.
set(LUMIVAR_FORMAT_DIRS platform policy schema agent tools tests bench fuzz)
set(LUMIVAR_FORMAT_GLOBS)
foreach(dir ${LUMIVAR_FORMAT_DIRS})
  list(APPEND LUMIVAR_FORMAT_GLOBS ${CMAKE_SOURCE_DIR}/${dir}/*.h ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
endforeach()
file(GLOB_RECURSE LUMIVAR_FORMAT_SOURCES CONFIGURE_DEPENDS ${LUMIVAR_FORMAT_GLOBS})

find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
if(CLANG_FORMAT)
  add_custom_target(format COMMAND ${CLANG_FORMAT} -i ${LUMIVAR_FORMAT_SOURCES}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} COMMENT "Formatting sources" VERBATIM)
  add_custom_target(format-check
                    COMMAND ${CLANG_FORMAT} --dry-run -Werror ${LUMIVAR_FORMAT_SOURCES}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} COMMENT "Checking source format" VERBATIM)
else()
  # Without the tool the check must fail, not pass silently.
  set(missing ${CMAKE_COMMAND} -E echo "clang-format not found: install the Debian package 'clang-format'")
  add_custom_target(format COMMAND ${missing} COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
  add_custom_target(format-check COMMAND ${missing} COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
