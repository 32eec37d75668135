#pragma once

// A test with the service's side of the road in its own process: a store in a fresh folder,
// the DeviceControl that hosts the kernel, and the simulation's control channel, which
// settles through it. Tear-down unplugs every device and shuts the kernel down.

#include "DeviceControl.h"
#include "ServiceStore.h"
#include "ServiceTestUtil.h"
#include "SimControl.h"

#include <KernelSim.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class HostedKernelTest : public testing::Test
{
protected:
    void SetUp() override { iokitsim::setTimeScale(0.01); }

    void TearDown() override
    {
        if (control)
            control->kernel().stopListening();
        if (sim)
            sim->unplugAll();
        sim.reset();
        control.reset();
        EXPECT_FALSE(iokitsim::isBooted());
    }

    // Starts the service's side; `prepare` sees the control before it starts.
    void startService(DeviceControl::Options options,
                      const std::function<void(DeviceControl &)> &prepare = {})
    {
        control = std::make_unique<DeviceControl>(store, std::move(options));
        if (prepare)
            prepare(*control);
        std::string error;
        ASSERT_TRUE(control->start(&error)) << error;
        sim = std::make_unique<SimControl>(
            [this](std::string *why) { return control->settle(DeviceControl::SettleMs, why); });
    }

    // Starts the service's side with nobody listening for its pushes (they go nowhere) and
    // its output dropped.
    void startQuietService()
    {
        DeviceControl::Options options;
        options.settingsConsolePath = dir.file("console");
        options.notifierPath = dir.file("notifier");
        options.log = [](const std::string &) {};
        startService(options);
    }

    ServiceTestUtil::TempDir dir;
    ServiceStore store{dir.file("service.db")};
    std::unique_ptr<DeviceControl> control;
    std::unique_ptr<SimControl> sim;
};
