# Every target of the project links lumivar_warnings for one shared set of warnings.
add_library(lumivar_warnings INTERFACE)
target_compile_options(lumivar_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 at -O3 reports overlapping copies inside its own std::string concatenation
# (operator+ of a string and a literal), which do not overlap; later versions do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(lumivar_warnings INTERFACE -Wno-restrict)
endif()
if(LUMIVAR_WERROR)
  target_compile_options(lumivar_warnings INTERFACE -Werror)
endif()
