#pragma once

#include "DeviceInfo.h"
#include "portlatch.h"

#include <IOStorage.h>

class IOMedia;
class OSString;
class com_tarnix_driver_ORVDeviceRights;

// The storage filter: attached to every medium of an interesting device, it identifies the
// device, asks the rights service for its right and publishes a child medium in the parent's
// place: writable for allow, read-only for read-only, none for deny. A disc that may not be
// used as it is gets withdrawn through its block storage driver. The filter re-applies the
// right when the rights list changes; I/O passes through to the parent unchanged.
//
// The filter's arbitration lock serialises start, stop, re-application and the state that
// messages touch.
class com_tarnix_driver_ORVStorageFilter : public IOStorage
{
    KSIM_DECLARE_CLASS(com_tarnix_driver_ORVStorageFilter)

    bool init(OSDictionary *properties = nullptr) override;
    IOReturn setProperties(OSObject *properties) override;
    bool requestTerminate(IOService *provider, IOOptionBits options) override;
    bool willTerminate(IOService *provider, IOOptionBits options) override;
    bool didTerminate(IOService *provider, IOOptionBits options, bool *defer) override;
    IOService *probe(IOService *provider, SInt32 *score) override;
    bool start(IOService *provider) override;
    void stop(IOService *provider) override;
    bool handleOpen(IOService *client, IOOptionBits options, void *access) override;
    void handleClose(IOService *client, IOOptionBits options) override;
    bool handleIsOpen(const IOService *client) const override;
    bool terminate(IOOptionBits options = 0) override;
    void detach(IOService *provider) override;
    IOService *getProvider() const override;
    IOReturn message(UInt32 type, IOService *provider, void *argument = nullptr) override;
    IOReturn synchronizeCache(IOService *client) override;
    void read(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
              IOStorageAttributes *attributes, IOStorageCompletion *completion) override;
    void write(IOService *client, UInt64 byteStart, IOMemoryDescriptor *buffer,
               IOStorageAttributes *attributes, IOStorageCompletion *completion) override;

    // Re-applies the right after a new rights list; true when the current right now matches
    // the list. Does nothing on a filter that is not (or no longer) started.
    virtual bool onRightsChangeNotification();
    // The device's DeviceDataString, retained for the caller; built once, with the right
    // current at that moment (the attach names the right start ends with: a list that came
    // while the filter started has it built again first). Null when it cannot be built.
    virtual OSString *getDeviceDataString();

    // The registered rights service, retained; waits up to 15 s unless told not to wait.
    com_tarnix_driver_ORVDeviceRights *getOrvRightsService(bool wait = true);
    DeviceRight queryCurrentRight();
    // An attach for a medium that goes on without this filter names it: no detach follows.
    void notifyDeviceStatusChanged(DeviceEventMessages event, bool waitForService = true,
                                   IOMedia *unfilteredMedium = nullptr);
    bool terminateChildMedia(DeviceRight right);
    IOMedia *forkMedia(IOMedia *parent, DeviceRight right);

    // The device class behind a medium, from a quick walk up its providers; 0 when the filter
    // has no business with it.
    DeviceType isDeviceInteresting(IOMedia *media) const;
    // Fills the record from the registry; true when the device was identified. The type
    // argument (the probe's answer) is not read.
    bool getDeviceInfo(IOMedia *media, DeviceType type, DeviceInfo &info);

protected:
    void free() override;

private:
    IOMedia *parentMedia() const;
    com_tarnix_driver_ORVDeviceRights *rightsService(bool wait);
    // Applies the right the rights list gives now, when it is not the current one; true when
    // the current right matches the list afterwards. Under the filter's lock.
    bool reapplyRight();
    // Builds the device's line again with the current right, for the child medium too; only
    // before the attach is reported, since the connected set holds the line by identity.
    void renewDeviceDataString();
    bool withdrawDisc();

    IOMedia *m_childMedia;
    DeviceInfo m_deviceInfo;
    DeviceRight m_currentRight;
    com_tarnix_driver_ORVDeviceRights *m_rightsService;
    OSString *m_deviceDataString;
    bool m_quiet;
    bool m_started;            // between a successful start and stop
    unsigned int m_busyRaises; // raised on attempts to open the parent; lowered in stop

    friend class ORVStorageFilterTestAccess;
};

// A medium's content hint when it is not empty, else its content when that is not empty,
// else null.
const char *getSafeContentHint(IOMedia *media);
