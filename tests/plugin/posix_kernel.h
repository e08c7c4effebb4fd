/* The test hosts' kernel (posix_kernel.c): how many blocks the filter took
 * from its MemAlloc. */
#ifndef XBM_TESTS_PLUGIN_POSIX_KERNEL_H
#define XBM_TESTS_PLUGIN_POSIX_KERNEL_H

extern unsigned long posixKernelAllocations;

#endif
