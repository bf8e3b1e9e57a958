#pragma once
// Silences one warning of g++ around one statement where it is known to be false, e.g.
//   IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")  // why it is false here
//   ...
//   IDLE_GCC_FALSE_WARNING_END
// Other compilers do not know every g++ warning name, so for them both are empty.
#if defined(__GNUC__) && !defined(__clang__)
#define IDLE_GCC_PRAGMA(x) _Pragma(#x)
#define IDLE_GCC_FALSE_WARNING_BEGIN(warning) \
    IDLE_GCC_PRAGMA(GCC diagnostic push) IDLE_GCC_PRAGMA(GCC diagnostic ignored warning)
#define IDLE_GCC_FALSE_WARNING_END IDLE_GCC_PRAGMA(GCC diagnostic pop)
#else
#define IDLE_GCC_FALSE_WARNING_BEGIN(warning)
#define IDLE_GCC_FALSE_WARNING_END
#endif
