// The x86-64 kernels of tally_chunks: SSE2, which every such processor has,
// and AVX2, which the caller runs only where tally_kernel_available says so.
// Built only for x86-64.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/chunk_tally.h"
#include "source/text_encoding.h"

namespace quiplet {

/// tally_chunks with each kernel.
size_t tally_chunks_sse2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         Utf8Expectation& expect, TextEncoding encoding);
size_t tally_chunks_avx2(const char* bytes, size_t size, uint64_t limit, ReadTally& tally,
                         Utf8Expectation& expect, TextEncoding encoding);

}  // namespace quiplet
