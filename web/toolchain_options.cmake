# Compile options of every file in the WebAssembly build.
option(RIPLA_WEB_THREADS "WebAssembly build with threads (SharedArrayBuffer)" OFF)
add_compile_options(-msimd128 "SHELL:-include ${RIPLA_ROOT}/web/bit_cast_shim.h")
if(RIPLA_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
