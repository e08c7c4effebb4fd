// Calling convention and symbol visibility of the binary interface.
//
// On i386 (the home platform is 32-bit Windows) every function that crosses
// the boundary between host and filter -- the filter's exports, the kernel
// services and every host callback -- is stdcall: the callee removes its
// arguments. Elsewhere the platform's default convention applies.
//
// The spelling is the compiler's: Microsoft's compiler (and clang-cl, which
// defines _MSC_VER but not __GNUC__) takes the keyword __stdcall, GCC and
// clang the attribute.
#ifndef XBM_FILTER_CALLING_CONVENTION_H
#define XBM_FILTER_CALLING_CONVENTION_H

#if !defined(__i386__) && !defined(_M_IX86)
#define XBM_CALL
#elif defined(_MSC_VER) && !defined(__GNUC__)
#define XBM_CALL __stdcall
#else
#define XBM_CALL __attribute__((stdcall))
#endif

#endif
