#pragma once
// The options the player and the test programs give the address sanitizer's leak checker
// (their __lsan_default_options; LSAN_OPTIONS still overrides them).
//
// The checker's runtime that ships with g++ 12 records each thread's dynamically allocated
// TLS blocks as it sees __tls_get_addr hand them out, and guesses a block's size from the
// header an old C library put in front of it: whenever a block starts 16 bytes past a page
// boundary it reads the 16 bytes before it as that header's size and start. The C library
// of today allocates the block with malloc, so those bytes are the sanitizer heap's own
// chunk header, and the checker's scan of the range it makes of them crashes its tracer at
// exit ("Tracer caught signal 11"), failing a clean run. A block lands there about once in
// 256 heap layouts. Mesa's software rasteriser runs LLVM, whose 24 bytes of TLS get a heap
// block of their own on each thread that runs it, so a change to what a run allocates first (the
// data it loads) can switch the crash on or off.
//
// The record adds nothing the checker needs: with that C library every other guess leaves
// the block's size unknown and the block unscanned, and the checker already takes whatever
// the dynamic loader allocated, dynamic TLS blocks included, as reachable roots
// (use_ld_allocations). So the runtime is told not to watch __tls_get_addr at all.
inline constexpr char kLeakCheckerOptions[] = "intercept_tls_get_addr=0";
