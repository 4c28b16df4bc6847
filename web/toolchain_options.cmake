# Compile options of every file in the WebAssembly build.
option(RIPLA_WEB_THREADS "WebAssembly build with threads (SharedArrayBuffer)" OFF)
# Saturating float-to-int conversions are one instruction instead of a range
# check and a branch each; memset and memcpy become memory.fill and copy.
add_compile_options(-msimd128 -mnontrapping-fptoint -mbulk-memory
                    "SHELL:-include ${RIPLA_ROOT}/web/bit_cast_shim.h")
add_link_options(-mnontrapping-fptoint -mbulk-memory)
if(RIPLA_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
