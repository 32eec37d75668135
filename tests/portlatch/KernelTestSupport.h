#pragma once

// A booted simulated kernel for each test, torn down afterwards with a check that nothing
// the test made is left behind.

#include <DeviceNubs.h>
#include <IOBlockStorageDriver.h>
#include <IOMedia.h>
#include <KernelSim.h>
#include <OSCollectionIterator.h>
#include <SimPartitionScheme.h>
#include <SimVolume.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Waits run at 1/100 of their real length: 15 s become 150 ms, 10 s become 100 ms.
constexpr double kTestTimeScale = 0.01;

class KernelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        iokitsim::setTimeScale(kTestTimeScale);
        iokitsim::boot();
    }

    void TearDown() override
    {
        ASSERT_TRUE(iokitsim::waitIdle()) << "matching or termination did not settle";
        iokitsim::shutdown();
        EXPECT_EQ(IOService::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(IOMedia::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(IOBlockStorageDriver::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(iokitsim::SimVolume::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(iokitsim::SimPartitionScheme::gMetaClass.getInstanceCount(), 0u);
    }

    static void settle() { ASSERT_TRUE(iokitsim::waitIdle()); }
};

// The clients of a service at this moment (not retained; valid while attached).
inline std::vector<IOService *> clientsOf(IOService *service)
{
    std::vector<IOService *> clients;
    OSIterator *it = service->getClientIterator();
    while (OSObject *object = it->getNextObject())
        clients.push_back(static_cast<IOService *>(object));
    it->release();
    return clients;
}

// The first client of the class, or null.
inline IOService *clientOfClass(IOService *service, const char *className)
{
    for (IOService *client : clientsOf(service)) {
        if (client->metaCast(className))
            return client;
    }
    return nullptr;
}

// Partition `index` (from 1) published by the partition scheme on a medium.
inline IOMedia *partitionOf(IOService *medium, unsigned index)
{
    IOService *scheme = clientOfClass(medium, "SimPartitionScheme");
    if (!scheme)
        return nullptr;
    std::vector<IOService *> partitions = clientsOf(scheme);
    return index >= 1 && index <= partitions.size() ? ioCast<IOMedia>(partitions[index - 1])
                                                    : nullptr;
}
