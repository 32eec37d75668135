#pragma once

#include "portlatch.h"

#include <IOUserClient.h>

class IODataQueue;
class IOMemoryDescriptor;
class OSString;
class com_tarnix_driver_ORVDeviceRights;

// The device-control service's connection to the rights service. Only one exists at a time.
//   selector 0  open the rights service for this client
//   selector 1  close it
//   selector 2  enumerate attached devices: DevEnumKey in (8 bytes), DevEnumData out (2,060)
//   memory type 0  the event queue: records of an event byte (1 attached, 2 detached) and the
//                  device's data string (up to 254 characters; longer ones are cut to 254 and
//                  a NUL), or the stop byte 0xFF
// The client's arbitration lock guards the queue and the provider pointer, which stop clears:
// a connection can outlive its client's termination.
class com_tarnix_driver_ORVDeviceRightsUserClient : public IOUserClient
{
    KSIM_DECLARE_CLASS(com_tarnix_driver_ORVDeviceRightsUserClient)

    bool willTerminate(IOService *provider, IOOptionBits options) override;
    bool didTerminate(IOService *provider, IOOptionBits options, bool *defer) override;
    bool start(IOService *provider) override;
    void stop(IOService *provider) override;
    bool terminate(IOOptionBits options = 0) override;
    IOReturn message(UInt32 type, IOService *provider, void *argument = nullptr) override;
    IOReturn externalMethod(UInt32 selector, IOExternalMethodArguments *arguments,
                            IOExternalMethodDispatch *dispatch = nullptr,
                            OSObject *target = nullptr, void *reference = nullptr) override;
    bool initWithTask(task_t owningTask, void *securityID, UInt32 type,
                      OSDictionary *properties) override;
    IOReturn clientClose() override;
    IOReturn clientDied() override;
    IOReturn registerNotificationPort(ipc_port_t port, UInt32 type, UInt32 refCon) override;
    IOReturn clientMemoryForType(UInt32 type, IOOptionBits *options,
                                 IOMemoryDescriptor **memory) override;

    virtual IOReturn openUserClient();
    virtual IOReturn closeUserClient();
    // Enumeration with the open check and, for a cross-endian client, byte swapping.
    virtual IOReturn StructIStructO(DevEnumKey *key, DevEnumData *data, unsigned int inputSize,
                                    unsigned int *outputSize);

    // Queues an event record (called by the rights service).
    void notifyDeviceStatusChanged(DeviceEventMessages event, OSString *text);
    // Queues the stop record; true when it was queued.
    bool stopDeviceEventListener();

    static IOReturn sOpenUserClient(OSObject *target, void *reference,
                                    IOExternalMethodArguments *arguments);
    static IOReturn sCloseUserClient(OSObject *target, void *reference,
                                     IOExternalMethodArguments *arguments);
    static IOReturn sStructIStructO(OSObject *target, void *reference,
                                    IOExternalMethodArguments *arguments);
    static const IOExternalMethodDispatch sMethods[kOrvUserClientMethodCount];

private:
    // The provider while the client is started, retained for the caller.
    com_tarnix_driver_ORVDeviceRights *copyProvider();

    com_tarnix_driver_ORVDeviceRights *m_provider;
    task_t m_owningTask;
    bool m_crossEndian;
    IODataQueue *m_eventQueue;
    IOMemoryDescriptor *m_queueMemory;
};
