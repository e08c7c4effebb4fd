// Branch hints for the loops that run once per row: a failure, an end of
// data or a bad byte is the rare case there, and the compiler lays the
// common path out straight when told so.
#ifndef XBM_COMMON_BRANCH_HINTS_H
#define XBM_COMMON_BRANCH_HINTS_H

#define XBM_UNLIKELY(condition) __builtin_expect(!!(condition), 0)

#endif
