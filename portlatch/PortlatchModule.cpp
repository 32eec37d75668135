/*
 * Builds the driver personalities that a bundle's property list would otherwise carry, and hands
 * them to the driver catalogue or takes them back. portlatch_copyPersonality picks the dictionary
 * by comparing the requested name with each class's metaclass name. portlatch_load asks for both
 * and adds each one to the catalogue. portlatch_unload removes them by class name, the filter
 * first.
 */
#include "PortlatchModule.h"

#include "ORVDeviceRights.h"
#include "ORVDeviceRightsUserClient.h"
#include "ORVStorageFilter.h"

#include <DriverCatalogue.h>
#include <OSDictionary.h>
#include <OSNumber.h>
#include <OSString.h>

#include <string.h>

namespace {
// Above the partition schemes and file systems, which compete for the same media.
const unsigned int kFilterProbeScore = 10000;

bool setString(OSDictionary *dictionary, const char *key, const char *value)
{
    // Both helpers return false when the object cannot be made or the dictionary refuses it, and
    // drop their own reference in every case.
    OSString *string = OSString::withCString(value);
    const bool done = string && dictionary->setObject(key, string);
    if (string)
        string->release();
    return done;
}

bool setNumber(OSDictionary *dictionary, const char *key, unsigned int value)
{
    OSNumber *number = OSNumber::withNumber(value, 32);
    const bool done = number && dictionary->setObject(key, number);
    if (number)
        number->release();
    return done;
}
} // namespace

OSDictionary *portlatch_copyPersonality(const char *className)
{
    if (!className)
        return nullptr;
    const char *rights = com_tarnix_driver_ORVDeviceRights::gMetaClass.getClassName();
    const char *filter = com_tarnix_driver_ORVStorageFilter::gMetaClass.getClassName();
    // Room for the largest personality, the rights service's four keys.
    OSDictionary *personality = OSDictionary::withCapacity(5);
    if (!personality)
        return nullptr;
    bool made;
    // Each && chain stops at the first key that fails; any failure leaves made false, so the
    // half-filled dictionary is released below rather than returned.
    if (strcmp(className, rights) == 0) {
        made = setString(personality, "IOClass", rights) &&
               setString(personality, "IOProviderClass", "IOResources") &&
               setString(personality, "IOMatchCategory", rights) &&
               setString(personality, "IOUserClientClass",
                         com_tarnix_driver_ORVDeviceRightsUserClient::gMetaClass.getClassName());
    } else if (strcmp(className, filter) == 0) {
        made = setString(personality, "IOClass", filter) &&
               setString(personality, "IOProviderClass", "IOMedia") &&
               setNumber(personality, "IOProbeScore", kFilterProbeScore);
    } else {
        made = false;
    }
    if (!made) {
        personality->release();
        return nullptr;
    }
    return personality;
}

bool portlatch_load()
{
    const char *const classNames[] = {
        com_tarnix_driver_ORVDeviceRights::gMetaClass.getClassName(),
        com_tarnix_driver_ORVStorageFilter::gMetaClass.getClassName()};
    bool loaded = true;
    for (const char *className : classNames) {
        OSDictionary *personality = portlatch_copyPersonality(className);
        // loaded stays on the right so a failed personality does not stop the next one being
        // offered; the result is false if either failed.
        loaded = personality && DriverCatalogue::addPersonality(personality) && loaded;
        if (personality)
            personality->release();
    }
    return loaded;
}

void portlatch_unload()
{
    // Filters go first, then the rights service they look up.
    DriverCatalogue::removePersonalities(
        com_tarnix_driver_ORVStorageFilter::gMetaClass.getClassName());
    DriverCatalogue::removePersonalities(
        com_tarnix_driver_ORVDeviceRights::gMetaClass.getClassName());
}
