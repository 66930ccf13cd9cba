# Every target of the project links lumivar_warnings for one shared set of warnings.
add_library(lumivar_warnings INTERFACE)
target_compile_options(lumivar_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(LUMIVAR_WERROR)
  target_compile_options(lumivar_warnings INTERFACE -Werror)
endif()
