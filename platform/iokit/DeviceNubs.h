#pragma once

// The registry classes of the simulated hardware that drivers recognise by class name.
// They carry no behaviour of their own: what identifies a device is in their properties,
// which the fixtures set (see SimHardware.h for the names and types).

#include "IOMedia.h"

class IOUSBDevice : public IOService
{
    KSIM_DECLARE_CLASS(IOUSBDevice)
};

class IOFireWireUnit : public IOService
{
    KSIM_DECLARE_CLASS(IOFireWireUnit)
};

class IOPCIDevice : public IOService
{
    KSIM_DECLARE_CLASS(IOPCIDevice)
};

class AppleSDXC : public IOService
{
    KSIM_DECLARE_CLASS(AppleSDXC)
};

class IOThunderboltSwitch : public IOService
{
    KSIM_DECLARE_CLASS(IOThunderboltSwitch)
};

class IOCDMedia : public IOMedia
{
    KSIM_DECLARE_CLASS(IOCDMedia)
};

class IODVDMedia : public IOMedia
{
    KSIM_DECLARE_CLASS(IODVDMedia)
};

// The USB medium class that is never filtered when allowed.
class IOMedia4U1 : public IOMedia
{
    KSIM_DECLARE_CLASS(IOMedia4U1)
};

namespace iokitsim {
// A node of simulated hardware with no class of interest (controllers, bridges, interfaces).
class SimNub : public IOService
{
    KSIM_DECLARE_CLASS(SimNub)
};
} // namespace iokitsim
