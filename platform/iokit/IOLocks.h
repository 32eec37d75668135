#pragma once

// A plain mutual-exclusion lock for kernel code's own data, apart from the arbitration locks
// of services. Not recursive. Usable from kernel-style code: C headers only.

typedef struct IOLock IOLock;

// A new lock, or null when it cannot be made.
IOLock *IOLockAlloc();
void IOLockFree(IOLock *lock);
void IOLockLock(IOLock *lock);
void IOLockUnlock(IOLock *lock);
