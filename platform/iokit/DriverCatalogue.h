#pragma once

// The personalities that bring drivers to their providers. A personality is a dictionary:
//   "IOClass"           the driver class to create (string, required)
//   "IOProviderClass"   the class a provider must be an instance of (string, required)
//   "IONameMatch"       the provider's name (string, optional)
//   "IOPropertyMatch"   properties the provider must carry with equal values (dictionary)
//   "IOMatchCategory"   drivers of one category compete for a provider; one of them starts
//                       (string, default "IODefaultMatchCategory")
//   "IOProbeScore"      the initial score; higher is probed and started first (number)
// Further keys become properties of the driver (for example "IOUserClientClass").
// Usable from kernel-style code.

#include "IOKitTypes.h"

class OSDictionary;

class DriverCatalogue
{
public:
    // Adds a personality (retained) and runs matching for every registered service.
    static bool addPersonality(OSDictionary *personality);
    // Removes the personalities of a driver class and terminates its instances, waiting
    // until they are gone.
    static void removePersonalities(const char *driverClassName);
};
