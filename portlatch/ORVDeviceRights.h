#pragma once

#include "portlatch.h"

#include <IOLocks.h>
#include <IOService.h>

class DeviceInfo;
class OSSet;
class OSString;
class com_tarnix_driver_ORVDeviceRightsUserClient;

// The rights service: holds the rights list, answers each filter's question for its device's
// right, keeps the attached devices for enumeration and hands their events to the one user
// client. The device-control service drives it through two properties:
//   "rights-list"         a set of RightString texts: replaces the whole list
//   "stop-listen-events"  the number 255: the user client queues its stop record
// Only root may set them or open a user client.
//
// Locks: the service's arbitration lock guards the rights set, the connected set and the
// user-client slot; filters and the user client are called only after it is released. The
// event lock (taken first) makes a change of the connected set and its record in the user
// client's queue one step, and orders the enumeration's snapshot with such steps: whatever
// the snapshot holds has its record queued (or dropped) already.
class com_tarnix_driver_ORVDeviceRights : public IOService
{
    KSIM_DECLARE_CLASS(com_tarnix_driver_ORVDeviceRights)

    bool init(OSDictionary *properties = nullptr) override;
    IOReturn setProperties(OSObject *properties) override;
    IOService *probe(IOService *provider, SInt32 *score) override;
    bool start(IOService *provider) override;
    void stop(IOService *provider) override;
    IOReturn newUserClient(task_t owningTask, void *securityID, UInt32 type,
                           OSDictionary *properties, IOUserClient **handler) override;
    // The enumeration of attached devices (user-client selector 2).
    virtual IOReturn StructIStructO(DevEnumKey *key, DevEnumData *data, unsigned int inputSize,
                                    unsigned int *outputSize);

    // The right of the best-scoring item for the device (ties: the item added first); 0 when
    // none applies.
    DeviceRight findDeviceRight(const DeviceInfo *info);
    // A filter reports its device attached (1) or detached (2) with its data string. An
    // attach whose medium goes on without a filter names that medium: no detach will come,
    // so the string leaves the connected set once the medium has terminated.
    void notifyDeviceStatusChanged(DeviceEventMessages event, OSString *text,
                                   IOService *unfilteredMedium = nullptr);
    // Lets every registered filter re-apply its right; the number that succeeded.
    int notifyRightsObservers();
    // A copy of the attached devices' strings, retained for the caller.
    OSSet *getConnectedDevices();
    // The user client is going: forget it, when it is still the one remembered.
    void onUserClientClose(com_tarnix_driver_ORVDeviceRightsUserClient *client);

protected:
    void free() override;

private:
    com_tarnix_driver_ORVDeviceRightsUserClient *copyUserClient();
    // Under the arbitration lock: drops the strings of unfiltered media that have terminated.
    void forgetGoneMedia();

    OSSet *m_rightsSet;
    com_tarnix_driver_ORVDeviceRightsUserClient *m_userClient;
    OSSet *m_connectedSet;
    bool m_userClientReserved; // a user client is being made
    // Attaches of media without a filter, each a dictionary of the string ("text") and the
    // medium ("medium"), both retained.
    OSSet *m_unfilteredSet;
    IOLock *m_eventLock;
};
