// The framework layer itself: objects and containers, matching, termination, locking, waits,
// open and close, and the simulated storage.
#include "KernelTestSupport.h"

#include <DriverCatalogue.h>
#include <IOService.h>
#include <KernelSim.h>
#include <OSBoolean.h>
#include <OSCollectionIterator.h>
#include <OSDictionary.h>
#include <OSNumber.h>
#include <OSSet.h>
#include <OSString.h>
#include <OSSymbol.h>
#include <SimBlockDevice.h>
#include <SimHardware.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace iokitsim;
using namespace std::chrono_literals;

// ---- a journal of what drivers were asked to do ---------------------------------------------

struct Entry
{
    // Name of the callback that ran, such as "probe" or "stop".
    std::string what;
    // The service's TestTag text, or its name when it has none.
    std::string tag;
    // The thread that ran the callback, so tests can tell matching and termination threads from
    // their own.
    std::thread::id thread;
};

// Guards gJournal, which driver callbacks fill from framework threads while the test thread reads
// it.
std::mutex gJournalMutex;
std::vector<Entry> gJournal;

// copyProperty hands back a reference, which is released only after push_back has copied the text:
// getCStringNoCopy points into the tag object.
void note(const char *what, IORegistryEntry *service)
{
    OSObject *tag = service->copyProperty("TestTag");
    const OSString *string = ioCast<OSString>(tag);
    std::lock_guard<std::mutex> lock(gJournalMutex);
    gJournal.push_back({what, string ? string->getCStringNoCopy() : service->getName(),
                        std::this_thread::get_id()});
    if (tag)
        tag->release();
}

// Returns copies of the matching entries, in the order they were recorded, taken under the lock so
// that callbacks still running cannot change them mid-read.
std::vector<Entry> journal(const char *what)
{
    std::lock_guard<std::mutex> lock(gJournalMutex);
    std::vector<Entry> found;
    for (const Entry &entry : gJournal) {
        if (entry.what == what)
            found.push_back(entry);
    }
    return found;
}

std::vector<std::string> tags(const std::vector<Entry> &entries)
{
    std::vector<std::string> result;
    for (const Entry &entry : entries)
        result.push_back(entry.tag);
    return result;
}

// The property is only borrowed here. A missing key or a non-boolean value gives the fallback.
bool boolProperty(IORegistryEntry *entry, const char *key, bool fallback)
{
    const OSBoolean *value = ioCast<OSBoolean>(entry->getProperty(key));
    return value ? value->isTrue() : fallback;
}

// Gate for a start that must block until the test lets it go.
struct Gate
{
    // Guards both flags.
    std::mutex mutex;
    std::condition_variable cv;
    // Set by the blocked start and waited on by the test, so the test knows the start is in
    // progress.
    bool entered = false;
    // Set by the test to let the blocked start go on. The test resets both flags before use,
    // because the gate is shared by all tests.
    bool open = false;
} gGate;

} // namespace

// A driver whose answers come from its personality: "TestProbe" and "TestStart" (booleans,
// default true), "TestProbeScore" (replaces the score), "TestBlockStart" (waits on the gate).
class TestDriver : public IOService
{
    KSIM_DECLARE_CLASS(TestDriver)

    IOService *probe(IOService *provider, SInt32 *score) override
    {
        // The probe is recorded before its answer is decided, so refused probes also show in the
        // journal.
        note("probe", this);
        // The replaced score changes the order of candidates: in probeScoreReorders, "low" with
        // 100 replaced by 300 beats "high" at 200.
        if (const OSNumber *replaced = ioCast<OSNumber>(getProperty("TestProbeScore")))
            *score = static_cast<SInt32>(replaced->unsigned32BitValue());
        // Returning null refuses the match, and matching moves on to the next candidate.
        return boolProperty(this, "TestProbe", true) ? IOService::probe(provider, score) : nullptr;
    }
    bool start(IOService *provider) override
    {
        note("start", this);
        // The start announces it has entered and then waits until the test opens the gate. The
        // wait's predicate covers spurious wake-ups.
        if (boolProperty(this, "TestBlockStart", false)) {
            std::unique_lock<std::mutex> lock(gGate.mutex);
            gGate.entered = true;
            gGate.cv.notify_all();
            gGate.cv.wait(lock, [] { return gGate.open; });
        }
        // "started" is written only once the gate is past, so it marks a start that got beyond any
        // blocking.
        note("started", this);
        // With TestStart false the base start is never called and the start fails, so matching
        // falls back to the next candidate.
        return boolProperty(this, "TestStart", true) && IOService::start(provider);
    }
    void stop(IOService *provider) override
    {
        note("stop", this);
        IOService::stop(provider);
    }
};
KSIM_DEFINE_CLASS(TestDriver, IOService)

// A hand-made node that records its termination phases.
class TestNode : public IOService
{
    KSIM_DECLARE_CLASS(TestNode)

    bool willTerminate(IOService *provider, IOOptionBits options) override
    {
        // Records the top-down phase; the termination test expects a, b, d, c.
        note("willTerminate", this);
        return IOService::willTerminate(provider, options);
    }
    bool didTerminate(IOService *provider, IOOptionBits options, bool *defer) override
    {
        // Records the bottom-up phase, leaves first.
        note("didTerminate", this);
        return IOService::didTerminate(provider, options, defer);
    }
    void stop(IOService *provider) override
    {
        note("stop", this);
        IOService::stop(provider);
    }
    // Records open attempts and close requests. With TestVeto set, it answers busy to an open
    // attempt, which keeps another client from opening the provider.
    IOReturn message(UInt32 type, IOService *provider, void *argument) override
    {
        if (type == kIOMessageServiceIsAttemptingOpen)
            note("attemptingOpen", this);
        if (type == kIOMessageServiceIsRequestingClose)
            note("requestingClose", this);
        if (type == kIOMessageServiceIsAttemptingOpen && boolProperty(this, "TestVeto", false))
            return kIOReturnBusy;
        return IOService::message(type, provider, argument);
    }
};
// Declaring IOService as the superclass is what lets a personality whose provider class is
// IOService match a TestNode, as in superClassMatches.
KSIM_DEFINE_CLASS(TestNode, IOService)

namespace {

class LayerTest : public KernelTest
{
protected:
    // The journal is cleared after the base setup, so each test sees only its own callbacks.
    void SetUp() override
    {
        KernelTest::SetUp();
        std::lock_guard<std::mutex> lock(gJournalMutex);
        gJournal.clear();
    }

    // A node below `provider` (the root when null), named and tagged.
    static TestNode *node(const char *tag, IOService *provider = nullptr)
    {
        // The node is attached but not registered, so matching ignores it until a test calls
        // registerService. The caller owns the reference from new and must release it.
        TestNode *n = new TestNode;
        n->init();
        n->setName(tag);
        n->setProperty("TestTag", tag);
        n->attach(provider ? provider : IOService::getServiceRoot());
        return n;
    }
};

// ---- objects and containers -----------------------------------------------------------------

TEST(OSObjects, referenceCountingAndCastsByClassName)
{
    // The count is taken first, so the checks are relative to whatever strings already exist.
    const unsigned before = OSString::gMetaClass.getInstanceCount();
    OSString *text = OSString::withCString("abc");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(OSString::gMetaClass.getInstanceCount(), before + 1);
    text->retain();
    // The object starts with one reference from withCString; one retain makes 2.
    EXPECT_EQ(text->getRetainCount(), 2);
    text->release();
    // metaCast goes by class name up the chain: an OSString is also an OSObject, but not an
    // OSNumber.
    EXPECT_EQ(text->metaCast("OSString"), text);
    EXPECT_EQ(text->metaCast("OSObject"), text);
    EXPECT_EQ(text->metaCast("OSNumber"), nullptr);
    EXPECT_EQ(ioCast<OSNumber>(text), nullptr);
    EXPECT_EQ(ioCast<OSString>(text), text);
    text->release();
    EXPECT_EQ(OSString::gMetaClass.getInstanceCount(), before);

    const OSSymbol *symbol = OSSymbol::withCString("Key");
    EXPECT_EQ(symbol->metaCast("OSString"), symbol) << "a symbol is a string";
    // Creates an instance from a registered class name; an unknown name gives null.
    OSObject *made = OSMetaClass::allocClassWithName("OSSet");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getMetaClass()->getClassName(), "OSSet");
    made->release();
    EXPECT_EQ(OSMetaClass::allocClassWithName("NoSuchClass"), nullptr);

    // With a count of 1, only the next OSString allocation fails; the one after it succeeds.
    failAllocations("OSString", 1);
    EXPECT_EQ(OSString::withCString("x"), nullptr);
    OSString *again = OSString::withCString("x");
    EXPECT_NE(again, nullptr) << "only the next allocation failed";
    again->release();
    symbol->release();
}

TEST(OSObjects, symbolsAreUnique)
{
    // Equal texts give the same symbol object, whether made from a C string or from an OSString.
    // Each reference is still released on its own.
    const OSSymbol *a = OSSymbol::withCString("UID");
    OSString *text = OSString::withCString("UID");
    const OSSymbol *b = OSSymbol::withString(text);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->isEqualTo(text));
    a->release();
    b->release();
    text->release();
}

TEST(OSObjects, setKeepsInsertionOrderAndIdentity)
{
    // The set compares members by identity: two separate "same" strings are both members, while
    // adding `two` a second time changes nothing and still returns true.
    OSSet *set = OSSet::withCapacity(0);
    OSString *one = OSString::withCString("same");
    OSString *two = OSString::withCString("same");
    OSString *three = OSString::withCString("third");
    EXPECT_TRUE(set->setObject(two));
    EXPECT_TRUE(set->setObject(one));
    EXPECT_TRUE(set->setObject(two));
    EXPECT_TRUE(set->setObject(three));
    EXPECT_EQ(set->getCount(), 3u) << "equal texts are different members; one object is one";
    // One reference from creation and one from the set, although setObject was called twice.
    EXPECT_EQ(two->getRetainCount(), 2) << "retained once";

    OSCollectionIterator *it = OSCollectionIterator::withCollection(set);
    EXPECT_EQ(it->getNextObject(), two);
    EXPECT_EQ(it->getNextObject(), one);
    // Changing the set invalidates the iterator. It returns null until reset, which starts over on
    // the current members in insertion order.
    set->removeObject(one);
    EXPECT_FALSE(it->isValid());
    EXPECT_EQ(it->getNextObject(), nullptr) << "a changed collection ends the iteration";
    it->reset();
    EXPECT_EQ(it->getNextObject(), two);
    EXPECT_EQ(it->getNextObject(), three);
    EXPECT_EQ(it->getNextObject(), nullptr);
    it->release();

    // The copy retains each member, so after the flush `three` has 2 references: the test's and
    // the copy's.
    OSSet *copy = OSSet::withSet(set);
    EXPECT_EQ(copy->getCount(), 2u);
    EXPECT_TRUE(copy->containsObject(three));
    set->flushCollection();
    EXPECT_EQ(set->getCount(), 0u);
    EXPECT_EQ(three->getRetainCount(), 2) << "the copy still holds it";
    copy->release();
    set->release();
    one->release();
    two->release();
    three->release();
}

TEST(OSObjects, dictionaryReplacesAndRemoves)
{
    OSDictionary *dictionary = OSDictionary::withCapacity(1);
    OSNumber *first = OSNumber::withNumber(1, 32);
    OSNumber *second = OSNumber::withNumber(0x1ffffffffULL, 32);
    // Setting the same key again replaces the value and releases the old one, bringing `first`
    // back to its creator's single reference.
    dictionary->setObject("n", first);
    dictionary->setObject("n", second);
    EXPECT_EQ(dictionary->getCount(), 1u);
    EXPECT_EQ(dictionary->getObject("n"), second);
    EXPECT_EQ(first->getRetainCount(), 1);
    // With 32 bits, 0x1ffffffff keeps only its low 32 bits, 0xffffffff.
    EXPECT_EQ(second->unsigned64BitValue(), 0xffffffffULL) << "kept to its 32 bits";
    dictionary->removeObject("n");
    EXPECT_EQ(dictionary->getObject("n"), nullptr);
    // Removal releases the dictionary's reference.
    EXPECT_EQ(second->getRetainCount(), 1);
    dictionary->release();
    first->release();
    second->release();
}

// ---- matching -------------------------------------------------------------------------------

struct Personality
{
    // The defaults give a personality in the default category that accepts its probe, keeps its
    // score, starts, matches TestNode providers and has no name or property matching.
    Personality(std::string tag, int score, std::string category = "", bool probe = true,
                int probeScore = -1, bool start = true, std::string providerClass = "TestNode",
                std::string nameMatch = "", std::string flavorMatch = "")
        : tag(std::move(tag)), score(score), category(std::move(category)), probe(probe),
          probeScore(probeScore), start(start), providerClass(std::move(providerClass)),
          nameMatch(std::move(nameMatch)), flavorMatch(std::move(flavorMatch))
    {
    }
    std::string tag;
    int score;
    std::string category; // "" for the default
    bool probe;
    int probeScore; // -1 keeps the score
    bool start;
    std::string providerClass;
    std::string nameMatch;   // "" for none
    std::string flavorMatch; // "" for none; else IOPropertyMatch {Flavor: ...}
};

struct MatchingCase
{
    const char *name;
    std::vector<Personality> personalities;
    // Tags expected among the provider's clients once matching has settled.
    std::set<std::string> started;
};

std::ostream &operator<<(std::ostream &out, const MatchingCase &c)
{
    return out << c.name;
}

// Each value is created, stored and released, so the dictionary holds the only reference to it.
// The caller gets the dictionary's creation reference.
OSDictionary *makePersonality(const Personality &p)
{
    OSDictionary *dictionary = OSDictionary::withCapacity(8);
    auto setString = [dictionary](const char *key, const std::string &value) {
        OSString *string = OSString::withCString(value.c_str());
        dictionary->setObject(key, string);
        string->release();
    };
    auto setNumber = [dictionary](const char *key, int value) {
        // The int goes through unsigned long long into a 32-bit number.
        OSNumber *number = OSNumber::withNumber(static_cast<unsigned long long>(value), 32);
        dictionary->setObject(key, number);
        number->release();
    };
    auto setBool = [dictionary](const char *key, bool value) {
        OSBoolean *boolean = OSBoolean::withBoolean(value);
        dictionary->setObject(key, boolean);
        boolean->release();
    };
    // Every personality creates a TestDriver, and only the Test* keys below change what it does:
    // TestDriver reads them from its own properties.
    setString("IOClass", "TestDriver");
    setString("IOProviderClass", p.providerClass);
    setString("TestTag", p.tag);
    setNumber("IOProbeScore", p.score);
    if (!p.category.empty())
        setString("IOMatchCategory", p.category);
    setBool("TestProbe", p.probe);
    setBool("TestStart", p.start);
    if (p.probeScore >= 0)
        setNumber("TestProbeScore", p.probeScore);
    if (!p.nameMatch.empty())
        setString("IONameMatch", p.nameMatch);
    // Matches only a provider whose Flavor property equals this text. The provider in the table
    // test has "mint".
    if (!p.flavorMatch.empty()) {
        OSDictionary *properties = OSDictionary::withCapacity(1);
        OSString *flavor = OSString::withCString(p.flavorMatch.c_str());
        properties->setObject("Flavor", flavor);
        dictionary->setObject("IOPropertyMatch", properties);
        flavor->release();
        properties->release();
    }
    return dictionary;
}

class MatchingTable : public LayerTest, public ::testing::WithParamInterface<MatchingCase>
{
};

// Adds every personality of the row, registers one provider and compares the set of client tags
// after settling. For example, in oneStartPerCategory, x1 (100) beats x2 (50) in category X, while
// y starts on its own in Y.
TEST_P(MatchingTable, startsTheBestCandidateOfEachCategory)
{
    const MatchingCase &c = GetParam();
    for (const Personality &p : c.personalities) {
        OSDictionary *personality = makePersonality(p);
        ASSERT_TRUE(DriverCatalogue::addPersonality(personality));
        personality->release();
    }
    // The name "test-nub" is what the nameMatch row looks for.
    TestNode *provider = node("test-nub");
    provider->setProperty("Flavor", "mint");
    provider->registerService();
    settle();

    std::set<std::string> started;
    // A client without a tag counts as "?", so an unexpected driver still shows up as a mismatch.
    for (IOService *client : clientsOf(provider)) {
        const OSString *tag = ioCast<OSString>(client->getProperty("TestTag"));
        started.insert(tag ? tag->getCStringNoCopy() : "?");
    }
    EXPECT_EQ(started, c.started) << "drivers attached after matching";
    // Every start must have run on a framework thread, never on the test's own thread.
    for (const Entry &entry : journal("start"))
        EXPECT_NE(entry.thread, std::this_thread::get_id()) << "matching runs on its own threads";
    provider->release();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, MatchingTable, ::testing::Values(
    MatchingCase{"higherScoreStarts", {{"low", 100}, {"high", 200}}, {"high"}},
    MatchingCase{"probeRefusalFallsToTheNext", {{"low", 100}, {"high", 200, "", false}}, {"low"}},
    MatchingCase{"startFailureFallsToTheNext",
                 {{"low", 100}, {"high", 200, "", true, -1, false}}, {"low"}},
    MatchingCase{"probeScoreReorders", {{"low", 100, "", true, 300}, {"high", 200}}, {"low"}},
    MatchingCase{"oneStartPerCategory",
                 {{"x1", 100, "X"}, {"y", 200, "Y"}, {"x2", 50, "X"}}, {"x1", "y"}},
    MatchingCase{"providerClassMustMatch",
                 {{"media", 100, "", true, -1, true, "IOMedia"}}, {}},
    MatchingCase{"superClassMatches", {{"service", 100, "", true, -1, true, "IOService"}},
                 {"service"}},
    MatchingCase{"nameMatch", {{"named", 100, "A", true, -1, true, "TestNode", "test-nub"},
                               {"misnamed", 100, "B", true, -1, true, "TestNode", "other"}},
                 {"named"}},
    MatchingCase{"propertyMatch",
                 {{"mint", 100, "A", true, -1, true, "TestNode", "", "mint"},
                  {"lime", 100, "B", true, -1, true, "TestNode", "", "lime"}},
                 {"mint"}},
    MatchingCase{"allFail", {{"a", 100, "", true, -1, false}, {"b", 200, "", false}}, {}}
), [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(LayerTest, newPersonalitiesMatchServicesAlreadyRegistered)
{
    TestNode *provider = node("early");
    provider->registerService();
    settle();
    // The personality arrives after the provider was registered and settled, so only the catalogue
    // change can bring about this start.
    OSDictionary *personality = makePersonality({"late", 1});
    DriverCatalogue::addPersonality(personality);
    personality->release();
    settle();
    EXPECT_EQ(tags(journal("started")), std::vector<std::string>{"late"});

    DriverCatalogue::removePersonalities("TestDriver");
    // The stops are checked with no settle first, so the removal has finished terminating the
    // driver's instances by the time it returns.
    EXPECT_EQ(tags(journal("stop")), std::vector<std::string>{"late"})
        << "removing a driver's personalities terminates its instances";
    EXPECT_EQ(provider->getClient(), nullptr);
    provider->release();
}

TEST_F(LayerTest, aServiceWhoseWakeUpIsLostIsMatchedAllTheSame)
{
    OSDictionary *personality = makePersonality({"driver", 1});
    DriverCatalogue::addPersonality(personality);
    personality->release();
    settle();
    // Every matching thread is idle: none finishes a job and finds the next one by itself.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The loop also waits while there are no matching threads at all, so it cannot pass before
    // they exist; the deadline keeps it from hanging.
    for (WorkState state = workState();
         state.matchingThreads == 0 || state.idleMatchingThreads < state.matchingThreads;
         state = workState()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "matching threads stayed busy";
        std::this_thread::yield();
    }

    // The next wake-up is dropped, so the registration's job must still get done without it.
    loseMatchingWakeups(1);
    TestNode *provider = node("after-a-lost-wake-up");
    provider->registerService();
    EXPECT_TRUE(waitIdle()) << "its job waited in the queue for another job to come";
    EXPECT_EQ(tags(journal("started")), std::vector<std::string>{"driver"});
    provider->release();
}

// ---- termination ----------------------------------------------------------------------------

TEST_F(LayerTest, terminationStopsLeavesFirstOnOneThread)
{
    // The tree is a→b→c and a→d.
    TestNode *a = node("a");
    TestNode *b = node("b", a);
    TestNode *c = node("c", b);
    TestNode *d = node("d", a);
    // A synchronous terminate returns with the whole tree inactive. A second terminate of the same
    // service returns false.
    ASSERT_TRUE(a->terminate(kIOServiceSynchronous));
    EXPECT_TRUE(a->isInactive());
    EXPECT_TRUE(c->isInactive());
    EXPECT_FALSE(a->terminate(0)) << "already terminating";

    // willTerminate goes top-down, a, b, d, c; didTerminate and stop go leaves first, c, d, b, a.
    EXPECT_EQ(tags(journal("willTerminate")), (std::vector<std::string>{"a", "b", "d", "c"}));
    EXPECT_EQ(tags(journal("didTerminate")), (std::vector<std::string>{"c", "d", "b", "a"}));
    EXPECT_EQ(tags(journal("stop")), (std::vector<std::string>{"c", "d", "b", "a"}));
    // All stops ran on one thread, and not on the test's.
    std::set<std::thread::id> threads;
    for (const Entry &entry : journal("stop"))
        threads.insert(entry.thread);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(b->getProvider(), nullptr) << "detached";

    TestNode *late = new TestNode;
    late->init();
    EXPECT_FALSE(late->attach(a)) << "an inactive service takes no new clients";
    late->release();
    // Each node from node() still holds the reference the test owes.
    for (TestNode *n : {a, b, c, d})
        n->release();
}

TEST_F(LayerTest, providerSnapshotHoldsItsServicesPastTheirDetach)
{
    TestNode *a = node("a");
    TestNode *b = node("b", a);
    // The iterator is taken before termination; its snapshot holds its own reference to each
    // provider.
    OSIterator *providers = b->getProviderIterator();
    ASSERT_TRUE(a->terminate(kIOServiceSynchronous));
    EXPECT_EQ(b->getProvider(), nullptr) << "detached";
    a->release();
    b->release();
    // The snapshot's reference is the last one: the provider is still there to be read.
    IOService *held = ioCast<IOService>(providers->getNextObject());
    ASSERT_EQ(held, a);
    EXPECT_STREQ(held->getName(), "a");
    EXPECT_EQ(held->getRetainCount(), 1);
    EXPECT_EQ(providers->getNextObject(), nullptr);
    providers->release();
}

// Eight terminations started at once from eight threads are all stopped on a single thread.
TEST_F(LayerTest, terminationsFromManyThreadsShareTheOneThread)
{
    std::vector<TestNode *> nodes;
    for (int i = 0; i < 8; ++i)
        nodes.push_back(node(("n" + std::to_string(i)).c_str()));
    std::vector<std::thread> threads;
    for (TestNode *n : nodes)
        threads.emplace_back([n] { n->terminate(kIOServiceSynchronous); });
    for (std::thread &t : threads)
        t.join();
    std::set<std::thread::id> stopThreads;
    for (const Entry &entry : journal("stop"))
        stopThreads.insert(entry.thread);
    EXPECT_EQ(journal("stop").size(), 8u);
    EXPECT_EQ(stopThreads.size(), 1u);
    for (TestNode *n : nodes)
        n->release();
}

TEST_F(LayerTest, terminationWaitsForAStartInProgress)
{
    Personality blocking{"slow", 1};
    OSDictionary *personality = makePersonality(blocking);
    // The dictionary retains the boolean, and the creation reference is then dropped through
    // getObject.
    personality->setObject("TestBlockStart", OSBoolean::withBoolean(true));
    personality->getObject("TestBlockStart")->release();
    DriverCatalogue::addPersonality(personality);
    personality->release();
    {
        std::lock_guard<std::mutex> lock(gGate.mutex);
        // Reset because gGate is global and an earlier test may have left it open.
        gGate.entered = gGate.open = false;
    }
    TestNode *provider = node("provider");
    provider->registerService();
    {
        std::unique_lock<std::mutex> lock(gGate.mutex);
        // Waits until the driver's start is actually blocked, so that the terminate arrives during
        // it.
        gGate.cv.wait(lock, [] { return gGate.entered; });
    }
    provider->terminate(0); // queued; must not stop the driver while its start runs
    // Gives a wrong early stop time to happen before the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(journal("stop").empty());
    {
        std::lock_guard<std::mutex> lock(gGate.mutex);
        gGate.open = true;
    }
    gGate.cv.notify_all();
    settle();
    const std::vector<std::string> stops = tags(journal("stop"));
    // The driver is stopped exactly once, and only after its start has returned.
    EXPECT_EQ(std::count(stops.begin(), stops.end(), "slow"), 1);
    provider->release();
}

// ---- locks and busy state -------------------------------------------------------------------

TEST_F(LayerTest, arbitrationLockIsRecursiveAndExclusive)
{
    TestNode *n = node("locked");
    ASSERT_TRUE(n->lockForArbitration());
    // The same thread may lock again; each lock needs its own unlock.
    ASSERT_TRUE(n->lockForArbitration()) << "the holder may take it again";
    std::atomic<bool> acquired{false};
    // The other thread blocks in the lock until the holder's last unlock.
    std::thread other([&] {
        n->lockForArbitration();
        acquired = true;
        n->unlockForArbitration();
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired);
    n->unlockForArbitration();
    std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(acquired) << "held until the last unlock";
    n->unlockForArbitration();
    other.join();
    EXPECT_TRUE(acquired);
    n->release();
}

TEST_F(LayerTest, busyStateIsCarriedToProvidersAndWaitQuietTimesOut)
{
    TestNode *parent = node("parent");
    TestNode *child = node("child", parent);
    settle();
    // Taken after settling as the reference point, since the parent's count is not assumed to be
    // zero.
    const UInt32 baseline = parent->getBusyState();
    child->adjustBusy(1);
    EXPECT_EQ(child->getBusyState(), 1u);
    // A client's busy count is added to its provider's.
    EXPECT_EQ(parent->getBusyState(), baseline + 1);
    clearRequestedWaits();
    // A 1 s wait on a busy child times out. requestedWaits records the timeout asked for, in
    // nanoseconds, whatever the time scale.
    EXPECT_EQ(child->waitQuiet(kNanosecondsPerSecond), kIOReturnTimeout);
    EXPECT_EQ(requestedWaits(), std::vector<uint64_t>{kNanosecondsPerSecond});
    std::thread later([child] {
        std::this_thread::sleep_for(5ms);
        child->adjustBusy(-1);
    });
    // This wait runs in real time, and the test's scale is restored straight after.
    setTimeScale(1.0);
    EXPECT_EQ(child->waitQuiet(10 * kNanosecondsPerSecond), kIOReturnSuccess);
    setTimeScale(kTestTimeScale);
    later.join();
    child->adjustBusy(2);
    // Detaching takes the child's whole count of 2 off the parent, back to the baseline. The child
    // is then made quiet again before release.
    child->detach(parent);
    EXPECT_EQ(parent->getBusyState(), baseline) << "a detached client's busy count goes with it";
    child->adjustBusy(-2);
    parent->release();
    child->release();
}

// ---- waits ----------------------------------------------------------------------------------

TEST_F(LayerTest, waitForMatchingServiceSeesALateRegistration)
{
    // In real time, the 30 ms delay before registration is far inside the 15 s limit.
    setTimeScale(1.0);
    TestNode *late = node("late-service");
    std::thread registrar([late] {
        std::this_thread::sleep_for(30ms);
        late->registerService();
    });
    OSDictionary *matching = IOService::nameMatching("late-service");
    // A found service comes back with a reference, which the test releases.
    IOService *found = IOService::waitForMatchingService(matching, 15 * kNanosecondsPerSecond);
    registrar.join();
    EXPECT_EQ(found, late);
    if (found)
        found->release();
    matching->release();
    setTimeScale(kTestTimeScale);
    late->release();
}

TEST_F(LayerTest, waitForMatchingServiceExpires)
{
    clearRequestedWaits();
    OSDictionary *matching = IOService::nameMatching("nobody");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(IOService::waitForMatchingService(matching, 15 * kNanosecondsPerSecond), nullptr);
    // At the test scale of 1/100, 15 s is 150 ms; 140 ms leaves some slack.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 140ms) << "15 s at 1/100";
    EXPECT_EQ(IOService::waitForMatchingService(matching, 0), nullptr) << "0 only looks";
    EXPECT_EQ(requestedWaits(), (std::vector<uint64_t>{15 * kNanosecondsPerSecond, 0}));

    // The same name is not found while unregistered, is found once registered, and is lost again
    // once inactive.
    TestNode *unregistered = node("nobody");
    EXPECT_EQ(IOService::waitForMatchingService(matching, 0), nullptr)
        << "only registered services are found";
    unregistered->registerService();
    IOService *found = IOService::waitForMatchingService(matching, 0);
    EXPECT_EQ(found, unregistered);
    found->release();
    unregistered->terminate(kIOServiceSynchronous);
    EXPECT_EQ(IOService::waitForMatchingService(matching, 0), nullptr) << "nor inactive ones";
    matching->release();
    unregistered->release();
}

// ---- open and close -------------------------------------------------------------------------

TEST_F(LayerTest, openIsExclusiveAndClientsMayRefuseIt)
{
    TestNode *service = node("service");
    TestNode *first = node("first", service);
    TestNode *second = node("second", service);
    EXPECT_TRUE(service->open(first));
    // The second open fails. The holder gets a close request but does not close, so it keeps the
    // service open.
    EXPECT_FALSE(service->open(second));
    EXPECT_EQ(tags(journal("requestingClose")), std::vector<std::string>{"first"})
        << "the holder is asked to close";
    EXPECT_TRUE(service->isOpen(first));
    service->close(first);
    EXPECT_FALSE(service->isOpen());

    // From now on, first answers busy to open attempts.
    first->setProperty("TestVeto", true);
    EXPECT_FALSE(service->open(second)) << "a client answering busy keeps others out";
    EXPECT_TRUE(service->open(first)) << "the refusing client is not asked about itself";
    service->close(first);
    for (TestNode *n : {service, first, second})
        n->release();
}

// ---- storage --------------------------------------------------------------------------------

TEST_F(LayerTest, stickWithoutFilterMountsWritableAndWritesReachTheDevice)
{
    UsbStickSpec spec;
    spec.disk.volumes = {{"FAT32", "ONE"}, {"HFS", "TWO"}};
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    std::vector<MountedVolume> volumes = SimVolume::mounted();
    ASSERT_EQ(volumes.size(), 2u);
    // Sorted by label, since the test does not rely on the mount order.
    std::sort(volumes.begin(), volumes.end(),
              [](const auto &a, const auto &b) { return a.label < b.label; });
    EXPECT_EQ(volumes[0].label, "ONE");
    EXPECT_EQ(volumes[0].content, "FAT32");
    EXPECT_TRUE(volumes[0].writable);
    EXPECT_EQ(volumes[0].deviceTag, stick->tag());
    EXPECT_EQ(volumes[1].label, "TWO");

    SimVolume *volume = SimVolume::copyVolume("ONE");
    ASSERT_NE(volume, nullptr);
    // Writing 4 bytes at offset 512 reaches the device as one request of 4 bytes.
    EXPECT_EQ(volume->writeBytes(512, "data", 4), kIOReturnSuccess);
    volume->release();
    EXPECT_EQ(stick->storage()->writeRequests(), 1u);
    EXPECT_EQ(stick->storage()->bytesWritten(), 4u);

    stick->unplug();
    // Checked right after unplug, without settling.
    EXPECT_TRUE(SimVolume::mounted().empty());
}

TEST_F(LayerTest, mediumThatIsNotWritableRefusesWritesBeforeTheDevice)
{
    UsbStickSpec spec;
    // A medium that is not writable mounts read-only. Writes are refused before any request
    // reaches the device, reads still work, and a raw read-write open of the whole medium fails.
    spec.disk.writable = false;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    const std::vector<MountedVolume> volumes = SimVolume::mounted();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_FALSE(volumes[0].writable);
    SimVolume *volume = SimVolume::copyVolume("UNTITLED");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->writeBytes(512, "data", 4), kIOReturnNotWritable);
    char block[4];
    EXPECT_EQ(volume->readBytes(0, block, sizeof block), kIOReturnSuccess);
    volume->release();
    EXPECT_EQ(stick->storage()->writeRequests(), 0u) << "nothing reached the device";

    TestNode *raw = node("raw-writer");
    EXPECT_FALSE(stick->wholeMedia()->open(raw, 0, kIOStorageAccessReaderWriter));
    raw->release();
}

TEST_F(LayerTest, writeProtectedDeviceRefusesWritesItself)
{
    UsbStickSpec spec;
    // Unlike a medium that is not writable, a write-protected device gets the request itself, as
    // one request with 0 bytes written.
    spec.disk.writeProtected = true;
    SimDevicePtr stick = plugUsbStick(spec);
    settle();
    SimVolume *volume = SimVolume::copyVolume("UNTITLED");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->writeBytes(512, "data", 4), kIOReturnNotWritable);
    volume->release();
    EXPECT_EQ(stick->storage()->writeRequests(), 1u);
    EXPECT_EQ(stick->storage()->bytesWritten(), 0u);
}

TEST_F(LayerTest, withdrawingADiscTerminatesItsMedium)
{
    OpticalDriveSpec spec;
    SimDevicePtr drive = plugOpticalDrive(spec);
    settle();
    ASSERT_EQ(SimVolume::mounted().size(), 1u);
    // A busy withdrawal returns busy and the disc stays mounted. The later successful one
    // terminates the medium, and the count covers both attempts.
    drive->driver()->setWithdrawResult(kIOReturnBusy);
    EXPECT_EQ(drive->driver()->withdrawMedia(), kIOReturnBusy);
    settle();
    EXPECT_EQ(SimVolume::mounted().size(), 1u) << "a failed withdrawal leaves the disc";
    drive->driver()->setWithdrawResult(kIOReturnSuccess);
    EXPECT_EQ(drive->driver()->withdrawMedia(), kIOReturnSuccess);
    settle();
    EXPECT_TRUE(SimVolume::mounted().empty());
    EXPECT_TRUE(drive->wholeMedia()->isInactive());
    EXPECT_EQ(drive->driver()->getWithdrawCount(), 2u);
}

} // namespace
