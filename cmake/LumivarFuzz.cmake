# libFuzzer builds (LUMIVAR_FUZZ, clang only): the whole tree gets coverage instrumentation and
# Address and UndefinedBehavior sanitizers, so the fuzz targets under fuzz/ see every branch of
# the code they drive and any report aborts the run. Optimised a little for speed; assertions
# stay on as in the build type's own flags (fuzz/run uses Debug).
if(LUMIVAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "LUMIVAR_FUZZ needs clang (configure with CC=clang CXX=clang++); "
                        "the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g -O1)
  add_link_options(-fsanitize=address,undefined)
endif()
