// The user client: the one connection, its selectors and sizes, the event queue in shared
// memory, the notification port, and connections that close or die.
#include "PortlatchTestSupport.h"

#include <IODataQueue.h>
#include <IOMemoryDescriptor.h>
#include <KernelSim.h>
#include <OSBoolean.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using namespace iokitsim;

// Fixture that makes at most one connected ServiceSide per test, on first use, and drops it before
// the base fixture's tear-down runs.
class UserClientTest : public PortlatchTest
{
protected:
    void TearDown() override
    {
        // The side is dropped first, so PortlatchTest::TearDown runs with no connection of this
        // fixture left.
        m_service.reset();
        PortlatchTest::TearDown();
    }

    // Connects on the first call and hands back the same side afterwards, so tests that never call
    // it never open a connection. A failed connect is recorded as a test failure, but the side is
    // still returned.
    ServiceSide &service()
    {
        if (!m_service) {
            m_service.reset(new ServiceSide);
            EXPECT_EQ(m_service->connect(m_rights), kIOReturnSuccess);
        }
        return *m_service;
    }

    // Builds zero-filled buffers of the given sizes and a scalar array of scalarsIn entries, then
    // passes them to callMethod. outSize goes in by address, so the call may change it, but the
    // result is not read. For example, call(2, 8, 2060) sends 8 input bytes and offers 2060 output
    // bytes.
    IOReturn call(UInt32 selector, size_t inSize = 0, size_t outSize = 0, size_t scalarsIn = 0)
    {
        std::vector<uint8_t> in(inSize), out(outSize);
        std::vector<uint64_t> scalars(scalarsIn);
        return service().connection->callMethod(selector, scalars, in.data(), inSize, nullptr,
                                                out.data(), &outSize);
    }

    // Each call queues two records, an attach and then a detach for the same text, so the device
    // set ends as it began.
    void attachText(const std::string &text)
    {
        OSString *string = OSString::withCString(text.c_str());
        m_rights->notifyDeviceStatusChanged(DeviceAttached, string);
        m_rights->notifyDeviceStatusChanged(DeviceDetached, string); // keep the set empty
        string->release();
    }

    std::unique_ptr<ServiceSide> m_service;
};

// Only one connection may exist at a time: a second connect gets kIOReturnNoResources while the
// first is open, and the slot frees once the first closes. Closing a second time reports
// kIOReturnNotOpen.
TEST_F(UserClientTest, oneConnectionAtATime)
{
    ServiceSide &first = service();
    ServiceSide second;
    EXPECT_EQ(second.connect(m_rights), kIOReturnNoResources);
    first.connection->close();
    // The stop runs asynchronously, so the test settles before reading the mapping.
    settle();
    EXPECT_EQ(first.records(), std::vector<std::string>{std::string(1, '\xff')})
        << "stop queued the stop record, readable from the old mapping";
    EXPECT_EQ(second.connect(m_rights), kIOReturnSuccess);
    EXPECT_EQ(second.connection->close(), kIOReturnSuccess);
    EXPECT_EQ(second.connection->close(), kIOReturnNotOpen);
}

// Six threads race to connect, and exactly one of them may win the slot.
TEST_F(UserClientTest, racingConnectionsGetOneSlot)
{
    std::vector<std::unique_ptr<ServiceSide>> sides;
    for (int i = 0; i < 6; ++i)
        sides.emplace_back(new ServiceSide);
    std::vector<IOReturn> results(sides.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sides.size(); ++i)
        threads.emplace_back([&, i] { results[i] = sides[i]->connect(m_rights); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(std::count(results.begin(), results.end(), kIOReturnSuccess), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), kIOReturnNoResources), 5);
    // Only sides that got a connection are closed, so the slot is free for the next test.
    for (auto &side : sides) {
        if (side->connection)
            side->connection->close();
    }
}

TEST_F(UserClientTest, onlyRootMayConnect)
{
    ServiceSide user;
    user.task = UserTask::create(501, "someone");
    // A task with uid 501 is refused, and the slot stays free, so the fixture's root side still
    // connects afterwards.
    EXPECT_EQ(user.connect(m_rights), kIOReturnNotPrivileged);
    EXPECT_EQ(service().connection->isOpen(), true) << "the slot stayed free for root";
}

TEST_F(UserClientTest, openAndCloseSelectors)
{
    // Close is refused before any open. Open then makes the kernel client the opener of the rights
    // service, and close releases it.
    EXPECT_EQ(call(kOrvCloseUserClient), kIOReturnNotOpen);
    EXPECT_EQ(call(kOrvOpenUserClient), kIOReturnSuccess);
    EXPECT_TRUE(m_rights->isOpen(service().connection->kernelClient()));
    EXPECT_EQ(call(kOrvCloseUserClient), kIOReturnSuccess);
    EXPECT_FALSE(m_rights->isOpen());

    // Someone else holding the rights service open refuses the client's open.
    IOService *other = new IOService;
    other->init();
    // Another client now holds the rights service open, so the user client's open selector meets
    // kIOReturnExclusiveAccess.
    ASSERT_TRUE(m_rights->open(other));
    EXPECT_EQ(call(kOrvOpenUserClient), kIOReturnExclusiveAccess);
    DevEnumData data;
    EXPECT_EQ(service().enumerate(0, &data), kIOReturnSuccess) << "still usable for enumeration";
    // The same client that opened it must close it, so later opens can succeed.
    m_rights->close(other);
    other->release();
}

// One row of the dispatch table: the selector, the exact structure sizes and scalar count sent,
// and the result expected.
struct SizeCase
{
    const char *name;
    UInt32 selector;
    size_t inSize;
    size_t outSize;
    size_t scalarsIn;
    IOReturn result;
};

// Prints the row's name, so gtest reports the case by name and not by its raw bytes.
std::ostream &operator<<(std::ostream &out, const SizeCase &c)
{
    return out << c.name;
}

class SizeTable : public UserClientTest, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(SizeTable, dispatchChecksCountsAndSizesExactly)
{
    const SizeCase &c = GetParam();
    // Selectors are given as raw numbers in the table: 0 opens, 1 closes, 2 enumerates, and any
    // other selector is unsupported.
    EXPECT_EQ(call(c.selector, c.inSize, c.outSize, c.scalarsIn), c.result);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SizeTable, ::testing::Values(
    SizeCase{"enumerateBeforeOpen", 2, 8, 2060, 0, kIOReturnSuccess},
    SizeCase{"enumerateInputTooShort", 2, 7, 2060, 0, kIOReturnBadArgument},
    SizeCase{"enumerateInputTooLong", 2, 9, 2060, 0, kIOReturnBadArgument},
    SizeCase{"enumerateOutputTooShort", 2, 8, 2059, 0, kIOReturnBadArgument},
    SizeCase{"enumerateOutputTooLong", 2, 8, 2061, 0, kIOReturnBadArgument},
    SizeCase{"enumerateWithAScalar", 2, 8, 2060, 1, kIOReturnBadArgument},
    SizeCase{"openWithAStructure", 0, 8, 0, 0, kIOReturnBadArgument},
    SizeCase{"closeWithAScalar", 1, 0, 0, 1, kIOReturnBadArgument},
    SizeCase{"selector3", 3, 0, 0, 0, kIOReturnUnsupported},
    SizeCase{"selectorAllOnes", 0xffffffffu, 0, 0, 0, kIOReturnUnsupported}
), [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(UserClientTest, enumerationWithoutAProviderIsNotAttached)
{
    // A client that is initialised with a task but never attached to a provider. Each entry point
    // then shows how it behaves without a provider.
    auto *client = new com_tarnix_driver_ORVDeviceRightsUserClient;
    ASSERT_TRUE(client->initWithTask(service().task->kernelTask(), nullptr, 0, nullptr));
    DevEnumKey key = {0, 0};
    DevEnumData data;
    IOExternalMethodArguments arguments = {};
    arguments.structureInput = &key;
    arguments.structureInputSize = sizeof key;
    arguments.structureOutput = &data;
    arguments.structureOutputSize = sizeof data;
    EXPECT_EQ(client->externalMethod(kOrvEnumerateDevices, &arguments), kIOReturnNotAttached);
    // Sizes are checked before the provider. The open selector takes no structures, so the 8/2060
    // sizes fail first, and only with both sizes zero does the missing provider show.
    EXPECT_EQ(client->externalMethod(kOrvOpenUserClient, &arguments), kIOReturnBadArgument)
        << "sizes are still checked";
    arguments.structureInputSize = 0;
    arguments.structureOutputSize = 0;
    EXPECT_EQ(client->externalMethod(kOrvOpenUserClient, &arguments), kIOReturnNotAttached);
    IOOptionBits options = 7;
    IOMemoryDescriptor *memory = reinterpret_cast<IOMemoryDescriptor *>(&key);
    EXPECT_EQ(client->clientMemoryForType(0, &options, &memory), kIOReturnNoMemory);
    NotificationPort port;
    // The event queue is only made on start, so registering a port now fails.
    EXPECT_EQ(client->registerNotificationPort(port.kernelPort(), 0, 0), kIOReturnError)
        << "no queue before start";
    client->release();
}

TEST_F(UserClientTest, memoryTypeZeroIsTheQueue)
{
    std::unique_ptr<UserMapping> mapping;
    // Only memory type 0 is mapped. Type 1 fails and leaves the mapping null.
    EXPECT_EQ(service().connection->mapMemory(1, &mapping), kIOReturnNoMemory);
    EXPECT_EQ(mapping, nullptr);
    IOOptionBits options = 7;
    IOMemoryDescriptor *memory = reinterpret_cast<IOMemoryDescriptor *>(&options);
    EXPECT_EQ(service().connection->kernelClient()->clientMemoryForType(1, &options, &memory),
              kIOReturnNoMemory);
    // Both outputs were preset to nonzero values before the call, so zeros here show the client
    // wrote them.
    EXPECT_EQ(options, 0u);
    EXPECT_EQ(memory, nullptr) << "outputs are cleared";
    // The mapping holds the queue header plus a 4100-byte data area, and the header reports that
    // size.
    ASSERT_GE(service().memory->length(), sizeof(DataQueueSharedHeader) + 4100);
    EXPECT_EQ(static_cast<DataQueueSharedHeader *>(service().memory->address())->queueSize, 4100u);
}

TEST_F(UserClientTest, eventRecordsCarryTheDataStringWithoutOrWithACut)
{
    const std::string thirty(30, 'a');
    const std::string exactly254(254, 'b');
    const std::string longer(300, 'c');
    // Connects first, so the message count is taken after the connection exists.
    service();
    const unsigned long sentBefore = service().port.messagesSent();
    attachText(thirty);
    attachText(exactly254);
    attachText(longer);
    EXPECT_GT(service().port.messagesSent(), sentBefore);
    EXPECT_TRUE(service().port.wait(0));
    const std::vector<std::string> records = service().records();
    // Three attachText calls give six records; the attaches sit at indexes 0, 2 and 4.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0], eventRecord(DeviceAttached, thirty)) << "31 bytes, no NUL";
    EXPECT_EQ(records[1], eventRecord(DeviceDetached, thirty));
    // Each record is a type byte followed by the text. A 254-byte text fits whole, giving 255
    // bytes with no terminator.
    EXPECT_EQ(records[2].size(), 255u);
    EXPECT_EQ(records[2], eventRecord(DeviceAttached, exactly254));
    EXPECT_EQ(records[4].size(), 256u);
    // A 300-byte text is cut to 254 bytes, and a NUL is added, giving 256 bytes.
    EXPECT_EQ(records[4], eventRecord(DeviceAttached, std::string(254, 'c')) + '\0');
}

TEST_F(UserClientTest, stopListenEventsQueuesOneStopByte)
{
    service();
    // The stop command is sent through setProperties as a 32-bit number. It queues exactly one
    // 0xff record and leaves the connection open.
    OSDictionary *stop = command(ORV_STOP_LISTEN_EVENTS_KEY, OSNumber::withNumber(255, 32));
    EXPECT_EQ(setServiceProperties(*service().task, m_rights, stop), kIOReturnSuccess);
    stop->release();
    EXPECT_EQ(service().records(), std::vector<std::string>{std::string(1, '\xff')});
    EXPECT_TRUE(service().connection->isOpen()) << "nothing else ends";
}

TEST_F(UserClientTest, fullQueueStillTakesTheStopRecord)
{
    service();
    const std::string text(100, 'q');
    int queued = 0;
    // One hundred pairs of 101-byte records far exceed the 4100-byte queue, so only some of them
    // fit.
    for (int i = 0; i < 100; ++i)
        attachText(text);
    for (const std::string &record : service().records())
        queued += record[0] == DeviceAttached || record[0] == DeviceDetached;
    EXPECT_LT(queued, 200) << "the queue filled up";
    for (int i = 0; i < 100; ++i)
        attachText(text); // the queue is full again, with nobody reading
    // Closing with the queue full again must still leave the stop record last for the reader.
    service().connection->close();
    settle();
    const std::vector<std::string> records = service().records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), std::string(1, '\xff'));
}

TEST_F(UserClientTest, clientThatDiesFreesTheSlot)
{
    ServiceSide &first = service();
    ASSERT_EQ(call(kOrvOpenUserClient), kIOReturnSuccess);
    // The task's death must close the connection, close the rights service, queue the stop record
    // and free the slot.
    first.task->die();
    settle();
    EXPECT_FALSE(first.connection->isOpen());
    EXPECT_FALSE(m_rights->isOpen()) << "the open was closed";
    EXPECT_EQ(first.records(), std::vector<std::string>{std::string(1, '\xff')});
    ServiceSide next;
    EXPECT_EQ(next.connect(m_rights), kIOReturnSuccess);
    // call() still goes through the dead first side, not through next, so it reaches nothing open.
    EXPECT_EQ(call(kOrvOpenUserClient), kIOReturnNotOpen) << "the dead task's calls go nowhere";
    next.connection->close();
}

TEST_F(UserClientTest, terminatedProviderStopsTheClient)
{
    ServiceSide &side = service();
    ASSERT_EQ(call(kOrvOpenUserClient), kIOReturnSuccess);
    // Unloading terminates the provider. The open client is stopped, with the stop record queued,
    // and it can no longer enumerate.
    portlatch_unload();
    EXPECT_EQ(side.records(), std::vector<std::string>{std::string(1, '\xff')});
    EXPECT_EQ(call(kOrvEnumerateDevices, 8, 2060), kIOReturnNotAttached);
    side.connection->close();
}

TEST_F(UserClientTest, crossEndianClientSwapsTheEnumeration)
{
    OSDictionary *properties = command("IOUserClientCrossEndian", OSBoolean::withBoolean(true));
    ServiceSide side;
    // The cross-endian property is passed at connect, and the client then marks itself compatible.
    ASSERT_EQ(side.connect(m_rights, properties), kIOReturnSuccess);
    properties->release();
    auto *client =
        ioCast<com_tarnix_driver_ORVDeviceRightsUserClient>(side.connection->kernelClient());
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client->getProperty("IOUserClientCrossEndianCompatible"), nullptr);
    OSString *text = OSString::withCString("1\t2\t3\tS\tV\tP\t1");
    m_rights->notifyDeviceStatusChanged(DeviceAttached, text);

    DevEnumKey key = {0, 0};
    DevEnumData data;
    unsigned int size = sizeof data;
    // The structure call is refused until the user client is opened.
    EXPECT_EQ(client->StructIStructO(&key, &data, sizeof key, &size), kIOReturnNotOpen);
    ASSERT_EQ(client->openUserClient(), kIOReturnSuccess);
    // The key goes in byte-swapped, and the fields of the answer come back byte-swapped too. With
    // one device attached, start index 1 gives status desNone with length 1, and start index 0
    // gives a count of 1.
    key.startIndex = static_cast<int32_t>(__builtin_bswap32(1)); // start index 1, other order
    ASSERT_EQ(client->StructIStructO(&key, &data, sizeof key, &size), kIOReturnSuccess);
    EXPECT_EQ(data.status, __builtin_bswap32(desNone));
    EXPECT_EQ(data.length, __builtin_bswap32(1));
    key.startIndex = 0;
    ASSERT_EQ(client->StructIStructO(&key, &data, sizeof key, &size), kIOReturnSuccess);
    EXPECT_EQ(data.count, __builtin_bswap32(1));

    // Detaching again leaves the device set empty for tear-down.
    m_rights->notifyDeviceStatusChanged(DeviceDetached, text);
    text->release();
    side.connection->close();
}

TEST_F(UserClientTest, eventsFromManyThreadsArriveWhole)
{
    ServiceSide &side = service();
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        // Four producers each queue 50 attach/detach pairs from their own threads.
        producers.emplace_back([this, p] {
            for (int i = 0; i < 50; ++i)
                attachText("producer " + std::to_string(p) + " event " + std::to_string(i));
        });
    }
    size_t received = 0;
    std::vector<int> next(4, 0);
    auto drain = [&] {
        for (const std::string &record : side.records()) {
            // Detach records are skipped; each attach text must parse back into its producer and
            // event numbers.
            if (record[0] != DeviceAttached)
                continue;
            int p, i;
            ASSERT_EQ(std::sscanf(record.c_str() + 1, "producer %d event %d", &p, &i), 2);
            // Gaps are allowed, because a full queue may drop records, but a producer's records
            // never arrive out of order.
            ASSERT_GE(i, next[p]) << "in order per producer";
            next[p] = i + 1;
            ++received;
        }
    };
    // Draining stops once all 200 attaches have arrived, or after 200 waits of 5 each.
    for (int rounds = 0; rounds < 200 && received < 200; ++rounds) {
        side.port.wait(5);
        drain();
    }
    for (std::thread &producer : producers)
        producer.join();
    // A last drain after the joins reads what was queued after the loop ended.
    drain();
    // Dropped records are allowed, so the test only requires that some arrived.
    EXPECT_GT(received, 0u);
}

} // namespace
