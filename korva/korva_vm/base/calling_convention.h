#pragma once
// Calling conventions for the hot out-of-line helpers of 32-bit x86 builds,
// whose default convention passes every argument and an 8-byte record's
// result through the stack. Both are empty elsewhere. A function's every
// declaration carries the same marks.

// The double arguments of a function so marked come in SSE registers:
// passed on the stack, a double is pushed as two 4-byte halves, which the
// callee's 8-byte load of it must wait for.
#if defined(__i386__) && defined(__SSE2__)
#define KORVA_DOUBLES_IN_SSE __attribute__((sseregparm))
#else
#define KORVA_DOUBLES_IN_SSE
#endif

// The first three word arguments (pointers, references, integers of one
// word) of a function so marked come in registers, as they would on a
// 64-bit machine; the rest stay on the stack.
#if defined(__i386__)
#define KORVA_ARGUMENTS_IN_REGISTERS __attribute__((regparm(3)))
#else
#define KORVA_ARGUMENTS_IN_REGISTERS
#endif
