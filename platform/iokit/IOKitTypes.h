#pragma once

// Basic types, status codes and constants of the user-space driver framework.
// Usable from kernel-style code: C headers only.

#include <stddef.h>
#include <stdint.h>

typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef uint64_t UInt64;
typedef int32_t SInt32;
typedef int64_t SInt64;

typedef int IOReturn;
typedef UInt32 IOOptionBits;
typedef UInt64 IOByteCount;

#define kIOReturnSuccess 0
#define kIOReturnError ((IOReturn)0xe00002bc)
#define kIOReturnNoMemory ((IOReturn)0xe00002bd)
#define kIOReturnNoResources ((IOReturn)0xe00002be)
#define kIOReturnNotPrivileged ((IOReturn)0xe00002c1)
#define kIOReturnBadArgument ((IOReturn)0xe00002c2)
#define kIOReturnExclusiveAccess ((IOReturn)0xe00002c5)
#define kIOReturnUnsupported ((IOReturn)0xe00002c7)
#define kIOReturnIOError ((IOReturn)0xe00002ca)
#define kIOReturnNotOpen ((IOReturn)0xe00002cd)
#define kIOReturnBusy ((IOReturn)0xe00002d5)
#define kIOReturnTimeout ((IOReturn)0xe00002d6)
#define kIOReturnNotAttached ((IOReturn)0xe00002d9)
#define kIOReturnNotWritable ((IOReturn)0xe00002e2)

// Messages a provider sends to its clients.
#define kIOMessageServiceIsTerminated ((UInt32)0xe0000010)
#define kIOMessageServiceIsRequestingClose ((UInt32)0xe0000100)
#define kIOMessageServiceIsAttemptingOpen ((UInt32)0xe0000101)

// Options of terminate().
enum
{
    kIOServiceRequired = 0x00000001,
    kIOServiceSynchronous = 0x00000002,
};

// Timeouts are given in nanoseconds; the simulation scales every wait by one factor.
#define kNanosecondsPerSecond 1000000000ULL
#define kNanosecondsPerMillisecond 1000000ULL

// A user task, as the kernel sees it (opaque; see UserClientApi.h for the user side).
struct task;
typedef struct task *task_t;

// A notification port handed in by a user task (opaque).
struct ipc_port;
typedef struct ipc_port *ipc_port_t;

// Privilege names for IOUserClient::clientHasPrivilege().
#define kClientPrivilegeAdministrator "root"

// The calling task of the current thread: a user task while it calls in through the user-side
// API, otherwise the kernel's own task (which holds every privilege).
task_t currentTask();

// Heap memory for kernel code. kernelAlloc may fail (and can be made to fail in tests).
void *kernelAlloc(size_t size);
void kernelFree(void *address, size_t size);
