# Codec libraries of the archive reader: LZ4 and xxHash from their Debian packages, and the
# LZMA decoder compiled from the SDK sources that Debian's lzma-dev installs (the package
# ships sources, not a library).
find_library(TOLVA_LZ4_LIBRARY lz4 REQUIRED)
find_library(TOLVA_XXHASH_LIBRARY xxhash REQUIRED)
find_path(TOLVA_LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)

add_library(tolva_lzma_decoder STATIC ${TOLVA_LZMA_SDK_DIR}/LzmaDec.c)
target_include_directories(tolva_lzma_decoder SYSTEM PUBLIC ${TOLVA_LZMA_SDK_DIR})
# Third-party C code: built as shipped, without the project's warning policy.
target_compile_options(tolva_lzma_decoder PRIVATE -w)
set_target_properties(tolva_lzma_decoder PROPERTIES POSITION_INDEPENDENT_CODE ON)
