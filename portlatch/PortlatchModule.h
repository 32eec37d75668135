#pragma once

// Loading and unloading the kernel extension: its personalities (what a bundle's property list
// holds) are handed to the driver catalogue, which brings the rights service up on
// "IOResources" and offers every medium to the storage filter.

class OSDictionary;

// The personality of one of the extension's drivers (the rights service or the storage
// filter, by class name), retained for the caller; null for any other name.
OSDictionary *portlatch_copyPersonality(const char *className);
// Adds both personalities.
bool portlatch_load();
// Removes them: the filters are terminated first, then the rights service.
void portlatch_unload();
