/*
 * Gives each simulated device class its definition under the parent named beside it, IOService or
 * IOMedia; SimNub's definition sits in iokitsim.
 */
#include "DeviceNubs.h"

KSIM_DEFINE_CLASS(IOUSBDevice, IOService)
KSIM_DEFINE_CLASS(IOFireWireUnit, IOService)
KSIM_DEFINE_CLASS(IOPCIDevice, IOService)
KSIM_DEFINE_CLASS(AppleSDXC, IOService)
KSIM_DEFINE_CLASS(IOThunderboltSwitch, IOService)
KSIM_DEFINE_CLASS(IOCDMedia, IOMedia)
KSIM_DEFINE_CLASS(IODVDMedia, IOMedia)
KSIM_DEFINE_CLASS(IOMedia4U1, IOMedia)

namespace iokitsim {
KSIM_DEFINE_CLASS(SimNub, IOService)
}
