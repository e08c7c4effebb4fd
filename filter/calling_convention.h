// Calling convention and symbol visibility of the binary interface.
//
// On i386 (the home platform is 32-bit Windows) every function that crosses
// the boundary between host and filter -- the filter's exports, the kernel
// services and every host callback -- is stdcall: the callee removes its
// arguments. Elsewhere the platform's default convention applies.
#ifndef XBM_FILTER_CALLING_CONVENTION_H
#define XBM_FILTER_CALLING_CONVENTION_H

#if defined(__i386__) || defined(_M_IX86)
#define XBM_CALL __attribute__((stdcall))
#else
#define XBM_CALL
#endif

#endif
