/*
 * Builds the service graph, driver matching, termination, open arbitration, boot and shutdown on
 * top of the registry entry. Provider and client links, registration, started and inactive flags
 * and busy counts live in each service's Private block under the shared registry mutex;
 * registryChanged() is notified after changes so waiters recheck. registerService() and
 * addPersonality() raise a busy count and queue runMatching(), which creates, attaches, probes and
 * starts drivers per category and then lowers the count. terminate() marks a service and its
 * orphaned clients inactive under the lock and queues runTermination(), which waits out matching,
 * calls the termination hooks, stops and detaches. boot() builds the root and resources;
 * shutdown() tears the tree down in order.
 */
#include "IOService.h"

#include "DriverCatalogue.h"
#include "IOUserClient.h"
#include "KernelSim.h"
#include "OSBoolean.h"
#include "OSCollectionIterator.h"
#include "OSDictionary.h"
#include "OSNumber.h"
#include "OSSet.h"
#include "OSString.h"
#include "OSSymbol.h"
#include "SimRuntime.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

KSIM_DEFINE_CLASS(IOService, IORegistryEntry)
KSIM_DEFINE_CLASS(IOResources, IOService)

namespace {
// Category given to personalities and drivers that name none; categories are compared as strings.
const char kDefaultMatchCategory[] = "IODefaultMatchCategory";
// How deeply runMatching() is nested on this thread. terminate() will not wait synchronously while
// this is nonzero, since the termination job waits for matching runs, including the one making the
// call.
thread_local int tlsMatchingDepth = 0;
} // namespace

struct IOService::Private
{
    // Guarded by the registry mutex.
    std::vector<IOService *> providers;
    std::vector<IOService *> clients;
    bool inactive = false;
    bool registered = false;
    // terminate() erases through this iterator and then sets it to the list's end, so each service
    // is unregistered at most once.
    std::list<IOService *>::iterator registration; // valid while registered
    bool started = false;
    // Matching runs in progress with this service as provider; runTermination() waits until it is
    // zero.
    int matchingActive = 0;
    // Pending work of this service plus whatever its clients carried up through carryBusy().
    UInt32 busy = 0;

    // Serialises matching runs on this service as a provider.
    std::mutex matchMutex;

    // Recursive, so a thread holding lockForArbitration() can still call open(), close() or
    // isOpen(), which lock it again.
    std::recursive_mutex arbitration;
    // Guarded by the arbitration lock.
    std::vector<IOService *> openers;
};

namespace iokitsim {
namespace detail {

// The engine's access to services' private state.
struct ServiceAccess
{
    static IOService::Private &of(const IOService *service) { return *service->m_service; }
};

namespace {

using Access = ServiceAccess;

struct Globals
{
    IOService *root = nullptr;
    IOService *resources = nullptr;
    bool booted = false;
    // Guarded by the registry mutex; each holds a reference.
    std::list<IOService *> registered;
    // Guarded by catalogueMutex; each holds a reference.
    std::mutex catalogueMutex;
    std::vector<OSDictionary *> personalities;
};

Globals &globals()
{
    // Allocated once and never deleted, so the globals are never destroyed at exit.
    static Globals *g = new Globals;
    return *g;
}

// Busy counts travel up the first-provider chain. Registry mutex held.
void carryBusy(IOService *from, SInt32 delta)
{
    // Adds delta at `from` and at each first provider up to the root. For example, a service at
    // busy 2 attached under A, which sits under the root, adds 2 to both A and the root.
    for (IOService *s = from; s;) {
        IOService::Private &p = Access::of(s);
        p.busy = static_cast<UInt32>(static_cast<SInt32>(p.busy) + delta);
        s = p.providers.empty() ? nullptr : p.providers.front();
    }
}

const char *stringValue(const OSDictionary *dictionary, const char *key)
{
    const OSString *string = ioCast<OSString>(dictionary->getObject(key));
    return string ? string->getCStringNoCopy() : nullptr;
}

SInt32 probeScoreOf(const OSDictionary *personality)
{
    const OSNumber *number = ioCast<OSNumber>(personality->getObject("IOProbeScore"));
    // A missing or non-number score counts as 0.
    return number ? static_cast<SInt32>(number->unsigned32BitValue()) : 0;
}

const char *categoryOf(const OSDictionary *personality)
{
    const char *category = stringValue(personality, "IOMatchCategory");
    return category ? category : kDefaultMatchCategory;
}

std::vector<OSDictionary *> personalitiesSnapshot()
{
    Globals &g = globals();
    std::lock_guard<std::mutex> lock(g.catalogueMutex);
    // Each dictionary gets an extra reference, so the snapshot stays usable after the lock is
    // dropped even if removePersonalities() releases the catalogue's own; the caller releases
    // each.
    for (OSDictionary *personality : g.personalities)
        personality->retain();
    return g.personalities;
}

// True when a started client of the provider belongs to the category.
bool categoryTaken(IOService *provider, const char *category)
{
    // Clients are retained under the registry mutex and their properties read after it is dropped,
    // since copyProperty() takes the entry's own mutex.
    std::vector<IOService *> clients;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (IOService *client : Access::of(provider).clients) {
            // A driver still inside start() already has started set, so a concurrent run cannot
            // start a second driver in the same category.
            if (Access::of(client).started && !Access::of(client).inactive) {
                client->retain();
                clients.push_back(client);
            }
        }
    }
    bool taken = false;
    for (IOService *client : clients) {
        OSObject *value = client->copyProperty("IOMatchCategory");
        const OSString *string = ioCast<OSString>(value);
        if (string && string->isEqualTo(category))
            taken = true;
        if (value)
            value->release();
        client->release();
    }
    return taken;
}

void setStarted(IOService *service, bool started)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    Access::of(service).started = started;
}

// One matching run for a provider: for each category not yet taken, create the candidate
// drivers, attach and probe them, then start them by score until one starts.
void runMatching(IOService *provider)
{
    ++tlsMatchingDepth;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Raised before matchMutex is taken, so a termination already counts this run while it
        // queues behind another.
        ++Access::of(provider).matchingActive;
    }
    {
        // One run per provider at a time; a queued second run waits here and then finds the
        // categories the first one filled.
        std::lock_guard<std::mutex> matchLock(Access::of(provider).matchMutex);
        std::vector<OSDictionary *> personalities = personalitiesSnapshot();
        // Categories in first-seen catalogue order without duplicates; each is matched
        // independently of the others.
        std::vector<std::string> categories;
        for (OSDictionary *personality : personalities) {
            const char *category = categoryOf(personality);
            if (std::find(categories.begin(), categories.end(), category) == categories.end())
                categories.emplace_back(category);
        }
        for (const std::string &category : categories) {
            // Stops creating drivers once the provider is being terminated.
            if (provider->isInactive())
                break;
            if (categoryTaken(provider, category.c_str()))
                continue;
            std::vector<OSDictionary *> candidates;
            for (OSDictionary *personality : personalities) {
                if (category != categoryOf(personality))
                    continue;
                // A personality is itself a matching dictionary: provider class, name and
                // properties.
                if (stringValue(personality, "IOProviderClass") &&
                    provider->matchesDictionary(personality))
                    candidates.push_back(personality);
            }
            // Stable sort by catalogue score, highest first, keeping catalogue order on ties; this
            // fixes only the order of probing.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const OSDictionary *a, const OSDictionary *b) {
                                 return probeScoreOf(a) > probeScoreOf(b);
                             });
            struct Probed
            {
                IOService *driver;
                SInt32 score;
            };
            std::vector<Probed> probed;
            for (OSDictionary *personality : candidates) {
                // The personality's IOClass names the class to create; an unknown name or a
                // non-IOService object skips the personality.
                OSObject *object =
                    OSMetaClass::allocClassWithName(stringValue(personality, "IOClass"));
                IOService *driver = ioCast<IOService>(object);
                if (!driver) {
                    if (object)
                        object->release();
                    continue;
                }
                // Initialising with the personality makes its keys the driver's first properties.
                if (!driver->init(personality)) {
                    driver->release();
                    continue;
                }
                // Every attached driver carries a category, so categoryTaken() can find it later.
                if (!driver->getProperty("IOMatchCategory"))
                    driver->setProperty("IOMatchCategory", kDefaultMatchCategory);
                if (!driver->attach(provider)) {
                    driver->release();
                    continue;
                }
                SInt32 score = probeScoreOf(personality);
                // probe() may change the score; a null result rejects the driver and its
                // attachment is undone.
                if (!driver->probe(provider, &score)) {
                    driver->detach(provider);
                    driver->release();
                    continue;
                }
                probed.push_back({driver, score});
            }
            // Re-sorted by the probed scores: drivers probed as A at 1000, then B at 2000, are
            // tried B first.
            std::stable_sort(probed.begin(), probed.end(),
                             [](const Probed &a, const Probed &b) { return a.score > b.score; });
            bool started = false;
            for (const Probed &candidate : probed) {
                IOService *driver = candidate.driver;
                // After one driver starts, the rest are only detached; a provider that goes
                // inactive mid-loop also stops further starts.
                if (!started && !provider->isInactive()) {
                    setStarted(driver, true); // counts as taking the category from now on
                    started = driver->start(provider);
                    if (!started)
                        setStarted(driver, false);
                }
                // Unstarted drivers are detached. The release then drops the creation reference,
                // so a started driver is held only by its attachment.
                if (!Access::of(driver).started)
                    driver->detach(provider);
                driver->release(); // the attachment keeps a started driver
            }
        }
        for (OSDictionary *personality : personalities)
            personality->release();
    }
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        --Access::of(provider).matchingActive;
    }
    // Wakes runTermination(), which waits for matchingActive to reach zero.
    registryChanged().notify_all();
    --tlsMatchingDepth;
}

void queueMatchingFor(IOService *service)
{
    // Keeps the service alive until the queued job runs; the job then drops the busy count its
    // caller raised, and this reference.
    service->retain();
    queueMatching([service] {
        runMatching(service);
        service->adjustBusy(-1);
        service->release();
    });
}

// Termination work for a set of services marked inactive together, parents before clients.
void runTermination(const std::vector<IOService *> &victims, IOOptionBits options)
{
    {
        // No probe or start may run on a service that is being taken down.
        std::unique_lock<std::mutex> lock(registryMutex());
        // Waits until no victim has a matching run in progress.
        registryChanged().wait(lock, [&] {
            for (IOService *victim : victims) {
                if (Access::of(victim).matchingActive)
                    return false;
            }
            return true;
        });
    }
    // Providers are retained and copied, so the hooks run without the registry mutex held.
    auto providersOf = [](IOService *service) {
        std::vector<IOService *> providers;
        std::lock_guard<std::mutex> lock(registryMutex());
        for (IOService *provider : Access::of(service).providers) {
            provider->retain();
            providers.push_back(provider);
        }
        return providers;
    };
    auto releaseAll = [](std::vector<IOService *> &services) {
        for (IOService *service : services)
            service->release();
        services.clear();
    };
    // Phase one, parents before clients: each victim is asked to terminate and then warned, once
    // per provider.
    for (IOService *victim : victims) {
        std::vector<IOService *> providers = providersOf(victim);
        for (IOService *provider : providers) {
            victim->requestTerminate(provider, options);
            victim->willTerminate(provider, options);
        }
        releaseAll(providers);
    }
    // Phase two, clients before parents: didTerminate(), whose default closes the victim's open on
    // that provider.
    for (auto it = victims.rbegin(); it != victims.rend(); ++it) {
        std::vector<IOService *> providers = providersOf(*it);
        for (IOService *provider : providers) {
            bool defer = false;
            (*it)->didTerminate(provider, options, &defer);
        }
        releaseAll(providers);
    }
    // Phase three, clients before parents: stop and detach from every provider, then clear started
    // so categoryTaken() stops counting the victim.
    for (auto it = victims.rbegin(); it != victims.rend(); ++it) {
        IOService *victim = *it;
        std::vector<IOService *> providers = providersOf(victim);
        for (IOService *provider : providers) {
            victim->stop(provider);
            victim->detach(provider);
        }
        setStarted(victim, false);
        releaseAll(providers);
    }
    // Drops the references terminate() took for this job.
    for (IOService *victim : victims)
        victim->release();
    registryChanged().notify_all();
}

} // namespace
} // namespace detail
} // namespace iokitsim

using iokitsim::detail::Access;
using iokitsim::detail::globals;
using iokitsim::detail::registryChanged;
using iokitsim::detail::registryMutex;

bool IOService::init(OSDictionary *properties)
{
    // A second init() fails, as it does for the registry entry.
    if (m_service || !IORegistryEntry::init(properties))
        return false;
    m_service = new Private;
    return true;
}

IOService *IOService::probe(IOService *, SInt32 *)
{
    // The default accepts the provider and leaves the score unchanged.
    return this;
}

bool IOService::start(IOService *)
{
    return m_service != nullptr;
}

void IOService::stop(IOService *) {}

bool IOService::attach(IOService *provider)
{
    // Refuses null, self and uninitialised ends.
    if (!provider || provider == this || !m_service || !provider->m_service)
        return false;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        Private &mine = *m_service;
        Private &theirs = *provider->m_service;
        if (mine.inactive || theirs.inactive)
            return false;
        // Attaching to an existing provider again succeeds without adding a link or a reference.
        if (std::find(mine.providers.begin(), mine.providers.end(), provider) !=
            mine.providers.end())
            return true;
        mine.providers.push_back(provider);
        theirs.clients.push_back(this);
        // Busy counts travel only through the first provider, so existing busy moves up only when
        // this link becomes the first one.
        if (mine.busy && mine.providers.size() == 1)
            iokitsim::detail::carryBusy(provider, static_cast<SInt32>(mine.busy));
    }
    // The link holds a reference to each end.
    retain();
    provider->retain();
    return true;
}

void IOService::detach(IOService *provider)
{
    if (!provider || !m_service || !provider->m_service)
        return;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        Private &mine = *m_service;
        Private &theirs = *provider->m_service;
        auto found = std::find(mine.providers.begin(), mine.providers.end(), provider);
        if (found == mine.providers.end())
            return;
        // Must be checked before the erase, which shifts the next provider to the front.
        const bool wasFirst = found == mine.providers.begin();
        mine.providers.erase(found);
        theirs.clients.erase(std::find(theirs.clients.begin(), theirs.clients.end(), this));
        // If the carrying link was removed, its busy is taken off the old chain and carried up the
        // new first provider's chain, if there is one.
        if (mine.busy && wasFirst) {
            iokitsim::detail::carryBusy(provider, -static_cast<SInt32>(mine.busy));
            if (!mine.providers.empty())
                iokitsim::detail::carryBusy(mine.providers.front(), static_cast<SInt32>(mine.busy));
        }
    }
    registryChanged().notify_all();
    // The link references are dropped only after the registry mutex is released.
    provider->release();
    release();
}

IOService *IOService::getProvider() const
{
    if (!m_service)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    // The first provider, the one busy counts travel through.
    return m_service->providers.empty() ? nullptr : m_service->providers.front();
}

IOService *IOService::getClient() const
{
    if (!m_service)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    return m_service->clients.empty() ? nullptr : m_service->clients.front();
}

namespace {
OSIterator *iteratorOver(const std::vector<IOService *> &services)
{
    // Copied under the caller's registry lock, so later graph changes do not alter the iteration.
    OSSet *set = OSSet::withCapacity(static_cast<unsigned int>(services.size()));
    if (!set)
        return nullptr;
    for (IOService *service : services)
        set->setObject(service);
    OSIterator *iterator = OSCollectionIterator::withCollection(set);
    set->release();
    return iterator;
}
} // namespace

OSIterator *IOService::getClientIterator() const
{
    if (!m_service)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    return iteratorOver(m_service->clients);
}

OSIterator *IOService::getProviderIterator() const
{
    if (!m_service)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    return iteratorOver(m_service->providers);
}

void IOService::registerService(IOOptionBits)
{
    if (!m_service)
        return;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Inactive services cannot register, and a second registration is ignored.
        if (m_service->inactive || m_service->registered)
            return;
        m_service->registered = true;
        // The registered list holds this reference; terminate() drops it when unregistering.
        retain();
        m_service->registration = globals().registered.insert(globals().registered.end(), this);
    }
    registryChanged().notify_all();
    // Raised before the job is queued and lowered by the job, so waitQuiet() covers this
    // registration's matching.
    adjustBusy(1); // until this service's matching has run
    iokitsim::detail::queueMatchingFor(this);
}

bool IOService::isRegistered() const
{
    if (!m_service)
        return false;
    std::lock_guard<std::mutex> lock(registryMutex());
    return m_service->registered && !m_service->inactive;
}

namespace {
OSDictionary *tableOrNew(OSDictionary *table)
{
    // A caller's table is retained so every path returns one reference the caller must release.
    if (table) {
        table->retain();
        return table;
    }
    return OSDictionary::withCapacity(2);
}

// The table (or a new one) with `text` under `key`, retained for the caller; null on failure.
OSDictionary *matchingWithString(const char *key, const char *text, OSDictionary *table)
{
    OSDictionary *matching = tableOrNew(table);
    OSString *string = text ? OSString::withCString(text) : nullptr;
    // A null text or failed allocation counts as failure.
    const bool done = matching && string && matching->setObject(key, string);
    if (string)
        string->release();
    // Dropping the reference here leaves a caller's table with the reference the caller already
    // had.
    if (!done && matching) {
        matching->release();
        matching = nullptr;
    }
    return matching;
}
} // namespace

OSDictionary *IOService::serviceMatching(const char *className, OSDictionary *table)
{
    return matchingWithString("IOProviderClass", className, table);
}

OSDictionary *IOService::nameMatching(const char *serviceName, OSDictionary *table)
{
    return matchingWithString("IONameMatch", serviceName, table);
}

namespace {
// A registered service that is still active and matches. Registry mutex held.
bool isLiveMatch(const IOService *service, const OSDictionary *matching)
{
    return !Access::of(service).inactive && service->matchesDictionary(matching);
}
} // namespace

OSDictionary *IOService::propertyMatching(const OSSymbol *key, const OSObject *value,
                                          OSDictionary *table)
{
    if (!key || !value)
        return nullptr;
    OSDictionary *matching = tableOrNew(table);
    if (!matching)
        return nullptr;
    OSDictionary *properties = ioCast<OSDictionary>(matching->getObject("IOPropertyMatch"));
    // An existing IOPropertyMatch is extended in place, so repeated calls build one table holding
    // every key.
    if (properties) {
        properties->setObject(key, value);
        return matching;
    }
    properties = OSDictionary::withCapacity(1);
    if (!properties || !properties->setObject(key, value) ||
        !matching->setObject("IOPropertyMatch", properties)) {
        if (properties)
            properties->release();
        matching->release();
        return nullptr;
    }
    properties->release();
    return matching;
}

bool IOService::matchesDictionary(const OSDictionary *matching) const
{
    if (!matching)
        return false;
    // Each key is checked only when present, so an empty dictionary matches any service.
    if (OSObject *value = matching->getObject("IOProviderClass")) {
        const OSString *className = ioCast<OSString>(value);
        // Matches the class or any superclass through metaCast, so "IOService" matches an
        // IOResources.
        if (!className || !metaCast(className->getCStringNoCopy()))
            return false;
    }
    if (OSObject *value = matching->getObject("IONameMatch")) {
        const OSString *name = ioCast<OSString>(value);
        // Exact comparison with getName(), which falls back to the class name for unnamed
        // services.
        if (!name || std::strcmp(getName(), name->getCStringNoCopy()) != 0)
            return false;
    }
    if (OSObject *value = matching->getObject("IOPropertyMatch")) {
        const OSDictionary *properties = ioCast<OSDictionary>(value);
        if (!properties)
            return false;
        // Every listed property must exist on the service and compare equal.
        for (unsigned int i = 0; i < properties->getCount(); ++i) {
            OSObject *mine = copyProperty(properties->keyAt(i)->getCStringNoCopy());
            const bool equal = mine && mine->isEqualTo(properties->valueAt(i));
            if (mine)
                mine->release();
            if (!equal)
                return false;
        }
    }
    return true;
}

IOService *IOService::waitForMatchingService(OSDictionary *matching, UInt64 timeout)
{
    if (!matching)
        return nullptr;
    iokitsim::detail::recordRequestedWait(timeout);
    const auto deadline = iokitsim::detail::deadlineAfter(timeout);
    std::unique_lock<std::mutex> lock(registryMutex());
    for (bool timedOut = false;;) {
        // After the timeout, one last look: a registration may have come with it.
        for (IOService *service : globals().registered) {
            if (isLiveMatch(service, matching)) {
                service->retain();
                return service;
            }
        }
        if (timedOut)
            return nullptr;
        // A timeout of 0 gives a single scan; otherwise each registry change before the deadline
        // triggers a rescan.
        timedOut =
            timeout == 0 || registryChanged().wait_until(lock, deadline) == std::cv_status::timeout;
    }
}

OSIterator *IOService::getMatchingServices(OSDictionary *matching)
{
    if (!matching)
        return nullptr;
    std::vector<IOService *> found;
    std::lock_guard<std::mutex> lock(registryMutex());
    for (IOService *service : globals().registered) {
        if (isLiveMatch(service, matching))
            found.push_back(service);
    }
    return iteratorOver(found);
}

bool IOService::terminate(IOOptionBits options)
{
    if (!m_service)
        return false;
    std::vector<IOService *> victims;
    std::vector<IOService *> unregistered;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Only the first terminate() on a service proceeds; later ones return false.
        if (m_service->inactive)
            return false;
        m_service->inactive = true;
        victims.push_back(this);
        // Breadth-first over clients while victims grows. A client is taken only when all its
        // providers are inactive, so a client of A and B survives A's termination while B is
        // active.
        for (size_t i = 0; i < victims.size(); ++i) {
            for (IOService *client : victims[i]->m_service->clients) {
                Private &c = *client->m_service;
                if (c.inactive)
                    continue;
                bool orphaned = true;
                for (IOService *provider : c.providers)
                    orphaned = orphaned && provider->m_service->inactive;
                if (orphaned) {
                    c.inactive = true;
                    victims.push_back(client);
                }
            }
        }
        for (IOService *victim : victims) {
            victim->retain(); // for the termination job
            Private &v = *victim->m_service;
            // Registration references are collected and released after the lock is dropped.
            if (v.registered && v.registration != globals().registered.end()) {
                globals().registered.erase(v.registration);
                v.registration = globals().registered.end();
                unregistered.push_back(victim);
            }
        }
    }
    registryChanged().notify_all();
    for (IOService *service : unregistered)
        service->release();

    struct Done
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Synchronous waiting is skipped on the termination thread and inside a matching run, because
    // both would wait for work that cannot run until the caller returns.
    const bool wait = (options & kIOServiceSynchronous) &&
                      !iokitsim::detail::onTerminationThread() && tlsMatchingDepth == 0;
    // Shared, because the job may outlive this frame when the caller does not wait.
    auto done = std::make_shared<Done>();
    iokitsim::detail::queueTermination([victims, options, done] {
        iokitsim::detail::runTermination(victims, options);
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    });
    if (wait) {
        std::unique_lock<std::mutex> lock(done->mutex);
        done->cv.wait(lock, [&] { return done->done; });
    }
    return true;
}

bool IOService::requestTerminate(IOService *, IOOptionBits)
{
    return true;
}

bool IOService::willTerminate(IOService *, IOOptionBits)
{
    return true;
}

bool IOService::didTerminate(IOService *provider, IOOptionBits, bool *defer)
{
    if (defer)
        *defer = false;
    // By default a terminating client gives up its open on the provider.
    if (provider && provider->isOpen(this))
        provider->close(this);
    return true;
}

bool IOService::terminateClient(IOService *client, IOOptionBits options)
{
    return client ? client->terminate(options) : false;
}

bool IOService::isInactive() const
{
    // A service without private state reports itself inactive.
    if (!m_service)
        return true;
    std::lock_guard<std::mutex> lock(registryMutex());
    return m_service->inactive;
}

bool IOService::lockForArbitration(bool)
{
    if (!m_service)
        return false;
    m_service->arbitration.lock();
    return true;
}

void IOService::unlockForArbitration()
{
    if (m_service)
        m_service->arbitration.unlock();
}

void IOService::adjustBusy(SInt32 delta)
{
    if (!m_service || delta == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // Clamps at zero: busy 1 with delta -3 becomes delta -1, and the same amount leaves every
        // service up the chain.
        if (delta < 0 && static_cast<UInt32>(-delta) > m_service->busy)
            delta = -static_cast<SInt32>(m_service->busy); // never below 0
        iokitsim::detail::carryBusy(this, delta);
    }
    registryChanged().notify_all();
}

UInt32 IOService::getBusyState() const
{
    if (!m_service)
        return 0;
    std::lock_guard<std::mutex> lock(registryMutex());
    return m_service->busy;
}

IOReturn IOService::waitQuiet(UInt64 timeout)
{
    if (!m_service)
        return kIOReturnNotAttached;
    iokitsim::detail::recordRequestedWait(timeout);
    const auto deadline = iokitsim::detail::deadlineAfter(timeout);
    std::unique_lock<std::mutex> lock(registryMutex());
    // Returns the predicate's value, so a state that is quiet exactly at the deadline still counts
    // as success.
    const bool quiet =
        registryChanged().wait_until(lock, deadline, [&] { return m_service->busy == 0; });
    return quiet ? kIOReturnSuccess : kIOReturnTimeout;
}

bool IOService::open(IOService *forClient, IOOptionBits options, void *arg)
{
    if (!forClient || !m_service || isInactive())
        return false;
    std::vector<IOService *> others;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (IOService *client : m_service->clients) {
            if (client != forClient) {
                client->retain();
                others.push_back(client);
            }
        }
    }
    bool vetoed = false;
    // Any other client can veto with kIOReturnBusy; after a veto the rest are not messaged, but
    // each is still released.
    for (IOService *client : others) {
        if (!vetoed &&
            client->message(kIOMessageServiceIsAttemptingOpen, this, forClient) == kIOReturnBusy)
            vetoed = true;
        client->release();
    }
    if (vetoed)
        return false;

    std::vector<IOService *> holders;
    bool opened;
    {
        std::lock_guard<std::recursive_mutex> lock(m_service->arbitration);
        opened = handleOpen(forClient, options, arg);
        if (!opened) {
            // On refusal, the other holders are collected under the arbitration lock and asked to
            // close only after it is released.
            for (IOService *holder : m_service->openers) {
                if (holder != forClient) {
                    holder->retain();
                    holders.push_back(holder);
                }
            }
        }
    }
    for (IOService *holder : holders) {
        holder->message(kIOMessageServiceIsRequestingClose, this, forClient);
        holder->release();
    }
    return opened;
}

void IOService::close(IOService *forClient, IOOptionBits options)
{
    if (!forClient || !m_service)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_service->arbitration);
    if (handleIsOpen(forClient))
        handleClose(forClient, options);
}

bool IOService::isOpen(const IOService *forClient) const
{
    if (!m_service)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_service->arbitration);
    return handleIsOpen(forClient);
}

bool IOService::handleOpen(IOService *forClient, IOOptionBits, void *)
{
    std::vector<IOService *> &openers = m_service->openers;
    // The default policy is exclusive: the holder may reopen, and any other client fails while one
    // holds the service.
    if (std::find(openers.begin(), openers.end(), forClient) != openers.end())
        return true;
    if (!openers.empty())
        return false;
    openers.push_back(forClient);
    return true;
}

void IOService::handleClose(IOService *forClient, IOOptionBits)
{
    std::vector<IOService *> &openers = m_service->openers;
    openers.erase(std::remove(openers.begin(), openers.end(), forClient), openers.end());
}

bool IOService::handleIsOpen(const IOService *forClient) const
{
    const std::vector<IOService *> &openers = m_service->openers;
    // A null client asks whether anyone holds the service.
    if (!forClient)
        return !openers.empty();
    return std::find(openers.begin(), openers.end(), forClient) != openers.end();
}

IOReturn IOService::message(UInt32, IOService *, void *)
{
    return kIOReturnUnsupported;
}

IOReturn IOService::newUserClient(task_t owningTask, void *securityID, UInt32 type,
                                  OSDictionary *properties, IOUserClient **handler)
{
    if (!handler)
        return kIOReturnBadArgument;
    *handler = nullptr;
    OSObject *className = copyProperty("IOUserClientClass");
    const OSString *name = ioCast<OSString>(className);
    OSObject *object = name ? OSMetaClass::allocClassWithName(name->getCStringNoCopy()) : nullptr;
    if (className)
        className->release();
    // Without an IOUserClientClass string this service offers no user clients.
    if (!name)
        return kIOReturnUnsupported;
    IOUserClient *client = ioCast<IOUserClient>(object);
    if (!client) {
        if (object)
            object->release();
        return kIOReturnNoMemory;
    }
    if (!client->initWithTask(owningTask, securityID, type, properties)) {
        client->release();
        return kIOReturnBadArgument;
    }
    if (!client->attach(this)) {
        client->release();
        return kIOReturnNotAttached;
    }
    // Set before start(), as in matching, so the client counts as started while it starts.
    iokitsim::detail::setStarted(client, true);
    if (!client->start(this)) {
        iokitsim::detail::setStarted(client, false);
        client->detach(this);
        client->release();
        return kIOReturnUnsupported;
    }
    *handler = client;
    return kIOReturnSuccess;
}

IOService *IOService::getServiceRoot()
{
    return globals().root;
}

void IOService::free()
{
    delete m_service;
    m_service = nullptr;
    IORegistryEntry::free();
}

// ---- catalogue ------------------------------------------------------------------------------

bool DriverCatalogue::addPersonality(OSDictionary *personality)
{
    // Only personalities naming both IOClass and IOProviderClass as strings enter the catalogue.
    if (!personality || !ioCast<OSString>(personality->getObject("IOClass")) ||
        !ioCast<OSString>(personality->getObject("IOProviderClass")))
        return false;
    iokitsim::detail::Globals &g = globals();
    {
        std::lock_guard<std::mutex> lock(g.catalogueMutex);
        personality->retain();
        g.personalities.push_back(personality);
    }
    std::vector<IOService *> services;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (IOService *service : g.registered) {
            service->retain();
            services.push_back(service);
        }
    }
    // Every registered service is matched again against the whole catalogue; categories already
    // taken are skipped.
    for (IOService *service : services) {
        service->adjustBusy(1);
        iokitsim::detail::queueMatchingFor(service);
        service->release();
    }
    return true;
}

void DriverCatalogue::removePersonalities(const char *driverClassName)
{
    if (!driverClassName)
        return;
    iokitsim::detail::Globals &g = globals();
    {
        std::lock_guard<std::mutex> lock(g.catalogueMutex);
        auto &list = g.personalities;
        for (auto it = list.begin(); it != list.end();) {
            const char *ioClass = iokitsim::detail::stringValue(*it, "IOClass");
            // The catalogue's reference is dropped before the entry is erased.
            if (ioClass && std::strcmp(ioClass, driverClassName) == 0) {
                (*it)->release();
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Instances that are attached anywhere, registered or not.
    std::vector<IOService *> instances;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        std::vector<IOService *> walk;
        if (g.root)
            walk.push_back(g.root);
        // Breadth-first from the root over clients, visiting each service once even when it has
        // several providers.
        for (size_t i = 0; i < walk.size(); ++i) {
            for (IOService *client : Access::of(walk[i]).clients) {
                if (std::find(walk.begin(), walk.end(), client) == walk.end())
                    walk.push_back(client);
            }
        }
        for (IOService *service : walk) {
            // Exact class name only; subclasses are not terminated.
            if (std::strcmp(service->getMetaClass()->getClassName(), driverClassName) == 0) {
                service->retain();
                instances.push_back(service);
            }
        }
    }
    for (IOService *instance : instances) {
        instance->terminate(kIOServiceSynchronous);
        instance->release();
    }
}

// ---- boot and shutdown ----------------------------------------------------------------------

namespace iokitsim {
namespace detail {
void stopThreads();
void registerStandInDrivers();
void resetStandInState();
} // namespace detail

bool isBooted()
{
    return detail::globals().booted;
}

void boot()
{
    detail::Globals &g = detail::globals();
    if (g.booted)
        return;
    // The shared truth values are made now, before any test makes allocations fail.
    OSBoolean::withBoolean(true)->release();
    IOService *root = new IOService;
    root->init();
    root->setName("Root");
    IOResources *resources = new IOResources;
    resources->init();
    resources->setName("IOResources");
    g.root = root;
    g.resources = resources;
    g.booted = true;
    resources->attach(root);
    root->registerService();
    resources->registerService();
    detail::registerStandInDrivers();
}

void shutdown()
{
    detail::Globals &g = detail::globals();
    if (!g.booted)
        return;
    std::vector<OSDictionary *> personalities;
    {
        std::lock_guard<std::mutex> lock(g.catalogueMutex);
        // Emptying the catalogue first means matching runs that take their snapshot afterwards
        // create no drivers.
        personalities.swap(g.personalities);
    }
    for (OSDictionary *personality : personalities)
        personality->release();
    waitIdle();
    // Everything below the root, the resources' clients first so that drivers without
    // hardware (which filters may call) go last.
    std::vector<IOService *> tops;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (IOService *client : Access::of(g.root).clients) {
            if (client != g.resources) {
                client->retain();
                tops.push_back(client);
            }
        }
    }
    for (IOService *top : tops) {
        top->terminate(kIOServiceSynchronous);
        top->release();
    }
    waitIdle();
    // The resources go last, after everything else under the root has terminated.
    g.resources->terminate(kIOServiceSynchronous);
    waitIdle();
    detail::stopThreads();
    IOService *root = g.root;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        // The root is never terminated, so it is unregistered and marked inactive here.
        g.registered.remove(root);
        Access::of(root).inactive = true;
    }
    root->release(); // the registration's reference
    // Drops the reference from new; the resources' link to the root was removed when they
    // terminated.
    root->release();
    g.resources->release();
    g.root = nullptr;
    g.resources = nullptr;
    g.booted = false;
    detail::resetStandInState();
    clearAllocationFailures();
    clearRequestedWaits();
}

} // namespace iokitsim
