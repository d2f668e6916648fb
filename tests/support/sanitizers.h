#pragma once

// The address sanitizer maps terabytes for itself: a process under it cannot start under tight
// address-space limits, so tests of such limits skip where it is on.
#if defined(__SANITIZE_ADDRESS__)
#define MIRELITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRELITH_ASAN 1
#endif
#endif
#ifndef MIRELITH_ASAN
#define MIRELITH_ASAN 0
#endif
