#pragma once

#include "IORegistryEntry.h"

class OSDictionary;
class OSIterator;
class OSSymbol;
class IOUserClient;

namespace iokitsim {
namespace detail {
struct ServiceAccess;
}
} // namespace iokitsim

// A service in the registry tree: providers above, clients below.
//
// Life cycle: a driver is created from a personality by the matching engine, initialised with
// the personality as its properties, attached to its provider, probed and started on a matching
// thread. registerService() publishes a service: it becomes visible to lookups and matching
// runs for it on the matching threads. terminate() marks a service and the clients that depend
// on it inactive at once, then the single termination thread calls willTerminate, didTerminate
// (leaves first), stop and detach (leaves first) and drops the registry's references.
//
// The arbitration lock is a per-service recursive lock for drivers' own data; open and close run
// under it. The busy state counts outstanding work and is carried up to the providers.
class IOService : public IORegistryEntry
{
    KSIM_DECLARE_CLASS(IOService)

    bool init(OSDictionary *properties = nullptr) override;

    // Life cycle of a driver.
    virtual IOService *probe(IOService *provider, SInt32 *score);
    virtual bool start(IOService *provider);
    virtual void stop(IOService *provider);

    // Providers and clients. The pointers given are not retained; the tree keeps the objects
    // alive while they are attached.
    virtual bool attach(IOService *provider);
    virtual void detach(IOService *provider);
    virtual IOService *getProvider() const;
    IOService *getClient() const;
    // Snapshots, retained for the caller: the services stay valid while it is held, even when
    // they are detached meanwhile.
    OSIterator *getClientIterator() const;
    OSIterator *getProviderIterator() const;

    // Publication and lookup.
    virtual void registerService(IOOptionBits options = 0);
    bool isRegistered() const;
    static OSDictionary *serviceMatching(const char *className, OSDictionary *table = nullptr);
    static OSDictionary *nameMatching(const char *name, OSDictionary *table = nullptr);
    static OSDictionary *propertyMatching(const OSSymbol *key, const OSObject *value,
                                          OSDictionary *table = nullptr);
    // The first registered, active service that the dictionary matches, retained; waits at
    // most `timeout` nanoseconds (scaled by the simulation's time scale). Null on timeout.
    static IOService *waitForMatchingService(OSDictionary *matching, UInt64 timeout);
    // Every registered, active service that the dictionary matches, at this moment.
    static OSIterator *getMatchingServices(OSDictionary *matching);
    // Class ("IOProviderClass"), name ("IONameMatch") and properties ("IOPropertyMatch").
    bool matchesDictionary(const OSDictionary *matching) const;

    // Termination. With kIOServiceSynchronous the caller waits until stop and detach have
    // run, except on the termination thread itself or inside a probe or start (where waiting
    // could wait for itself); false when the service is already terminating.
    virtual bool terminate(IOOptionBits options = 0);
    virtual bool requestTerminate(IOService *provider, IOOptionBits options);
    virtual bool willTerminate(IOService *provider, IOOptionBits options);
    // The default closes the provider when this service holds it open.
    virtual bool didTerminate(IOService *provider, IOOptionBits options, bool *defer);
    virtual bool terminateClient(IOService *client, IOOptionBits options);
    bool isInactive() const;

    // Arbitration lock and busy state.
    bool lockForArbitration(bool isSuccessRequired = true);
    void unlockForArbitration();
    void adjustBusy(SInt32 delta);
    UInt32 getBusyState() const;
    // Waits until the busy state is 0; kIOReturnTimeout after `timeout` nanoseconds (scaled).
    IOReturn waitQuiet(UInt64 timeout = ~0ULL);

    // Open and close. Before an open, the other clients are told with
    // kIOMessageServiceIsAttemptingOpen; one that answers kIOReturnBusy refuses the open.
    // When handleOpen refuses, the clients holding the service open get
    // kIOMessageServiceIsRequestingClose.
    bool open(IOService *forClient, IOOptionBits options = 0, void *arg = nullptr);
    void close(IOService *forClient, IOOptionBits options = 0);
    bool isOpen(const IOService *forClient = nullptr) const;
    // The default allows one client at a time.
    virtual bool handleOpen(IOService *forClient, IOOptionBits options, void *arg);
    virtual void handleClose(IOService *forClient, IOOptionBits options);
    virtual bool handleIsOpen(const IOService *forClient) const;

    // Messages from a provider to its clients.
    virtual IOReturn message(UInt32 type, IOService *provider, void *argument = nullptr);

    // A user client of the class named by the "IOUserClientClass" property, initialised with
    // the task, attached and started; retained for the caller in *handler.
    virtual IOReturn newUserClient(task_t owningTask, void *securityID, UInt32 type,
                                   OSDictionary *properties, IOUserClient **handler);

    static IOService *getServiceRoot();

    struct Private; // the registry's bookkeeping, opaque to drivers

protected:
    void free() override;

private:
    Private *m_service = nullptr;
    friend struct iokitsim::detail::ServiceAccess;
};

// The service that resource drivers (drivers without hardware) match on.
class IOResources : public IOService
{
    KSIM_DECLARE_CLASS(IOResources)
};
