#pragma once

// The kernel extension loaded on a booted simulated kernel, with helpers to set rights, find
// what the filters published and read the event queue as the device-control service would.

#include "KernelTestSupport.h"
#include "ORVDeviceRights.h"
#include "ORVDeviceRightsUserClient.h"
#include "ORVStorageFilter.h"
#include "PortlatchModule.h"

#include <IODataQueue.h>
#include <OSDictionary.h>
#include <OSNumber.h>
#include <OSSet.h>
#include <OSString.h>
#include <UserClientApi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

inline OSSet *stringSet(const std::vector<std::string> &lines)
{
    OSSet *set = OSSet::withCapacity(static_cast<unsigned>(lines.size()));
    for (const std::string &line : lines) {
        OSString *string = OSString::withCString(line.c_str());
        set->setObject(string);
        string->release();
    }
    return set;
}

// { key: value } as a property command.
inline OSDictionary *command(const char *key, OSObject *value)
{
    OSDictionary *dictionary = OSDictionary::withCapacity(1);
    dictionary->setObject(key, value);
    value->release();
    return dictionary;
}

// A class-wide rule: "<type>\t0\t0\t\t<right>" (hexadecimal).
inline std::string classLine(DeviceType type, DeviceRight right)
{
    char line[64];
    std::snprintf(line, sizeof line, "%x\t0\t0\t\t%x", static_cast<unsigned>(type),
                  static_cast<unsigned>(right));
    return line;
}

class PortlatchTest : public KernelTest
{
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        ASSERT_TRUE(portlatch_load());
        settle();
        IOService *service = iokitsim::findService(ORV_RIGHTS_SERVICE_NAME, 0);
        m_rights = ioCast<com_tarnix_driver_ORVDeviceRights>(service);
        ASSERT_NE(m_rights, nullptr);
    }

    void TearDown() override
    {
        if (m_rights)
            m_rights->release();
        m_rights = nullptr;
        KernelTest::TearDown();
        EXPECT_EQ(com_tarnix_driver_ORVStorageFilter::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(com_tarnix_driver_ORVDeviceRights::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(com_tarnix_driver_ORVDeviceRightsUserClient::gMetaClass.getInstanceCount(), 0u);
        EXPECT_EQ(IODataQueue::gMetaClass.getInstanceCount(), 0u);
    }

    // Sets "rights-list" from the kernel's own context (which holds every privilege).
    IOReturn setRights(const std::vector<std::string> &lines)
    {
        OSDictionary *properties = command(ORV_RIGHTS_LIST_KEY, stringSet(lines));
        const IOReturn result = m_rights->setProperties(properties);
        properties->release();
        return result;
    }

    com_tarnix_driver_ORVDeviceRights *m_rights = nullptr;
};

// The filter attached to a medium, or null.
inline com_tarnix_driver_ORVStorageFilter *filterOn(IOService *medium)
{
    return medium ? ioCast<com_tarnix_driver_ORVStorageFilter>(
                        clientOfClass(medium, "com_tarnix_driver_ORVStorageFilter"))
                  : nullptr;
}

// The media a filter published (attached to it), in attach order.
inline std::vector<IOMedia *> childrenOf(IOService *filter)
{
    std::vector<IOMedia *> children;
    if (!filter)
        return children;
    for (IOService *client : clientsOf(filter)) {
        if (IOMedia *media = ioCast<IOMedia>(client))
            children.push_back(media);
    }
    return children;
}

inline std::string stringProperty(IORegistryEntry *entry, const char *key)
{
    const OSString *string = ioCast<OSString>(entry->getProperty(key));
    return string ? string->getCStringNoCopy() : std::string();
}

// The device-control service's side: a root task with a connection, its mapped event queue
// and notification port.
struct ServiceSide
{
    std::shared_ptr<iokitsim::UserTask> task = iokitsim::UserTask::create(0, "orv-service");
    std::shared_ptr<iokitsim::UserConnection> connection;
    std::unique_ptr<iokitsim::UserMapping> memory;
    std::unique_ptr<iokitsim::DataQueueReader> reader;
    iokitsim::NotificationPort port;

    IOReturn connect(IOService *rights, OSDictionary *properties = nullptr)
    {
        IOReturn result = iokitsim::UserConnection::open(*task, rights, 0, &connection, properties);
        if (result != kIOReturnSuccess)
            return result;
        result = connection->mapMemory(0, &memory);
        if (result != kIOReturnSuccess)
            return result;
        reader.reset(new iokitsim::DataQueueReader(*memory));
        return connection->setNotificationPort(port);
    }

    // Every record waiting in the queue.
    std::vector<std::string> records()
    {
        std::vector<std::string> all;
        while (auto record = reader->dequeue())
            all.emplace_back(record->begin(), record->end());
        return all;
    }

    IOReturn enumerate(int32_t startIndex, DevEnumData *data)
    {
        DevEnumKey key = {0, startIndex};
        size_t outSize = sizeof *data;
        return connection->callMethod(kOrvEnumerateDevices, {}, &key, sizeof key, nullptr, data,
                                      &outSize);
    }
};

// An event record as the queue carries it.
inline std::string eventRecord(DeviceEventMessages event, const std::string &text)
{
    return std::string(1, static_cast<char>(event)) + text;
}
