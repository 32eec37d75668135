#pragma once

#include "portlatch.h"

#include <OSString.h>

// One rule of the rights list: a string whose text is one RightString
//   type \t vendor \t product \t serial \t right [\t weight-flag [\t ...]]
// (numbers hexadecimal; vendor/product 0 and serial "" or "0" mean any; a weight field
// beginning with 1 makes the rule weigh four times). Immutable after init; every question is
// answered by parsing the text again, without allocating.
class com_tarnix_driver_DeviceRightItem : public OSString
{
    KSIM_DECLARE_CLASS(com_tarnix_driver_DeviceRightItem)

    void release() const override;

    // Builds the text from values ("%x\t%x\t%x\t%s\t%x", no weight flag).
    virtual bool init(DeviceType type, unsigned int vendorId, unsigned int productId,
                      const char *serial, DeviceRight right);
    // Takes a copy of the text when it is well formed.
    virtual bool init(const char *text);

    DeviceRight getRight() const;
    DeviceType getDeviceType() const;
    // Three numbers each followed by a TAB, then a later TAB followed by a hexadecimal digit.
    static bool validateRightString(const char *text);
    // 0 when the rule does not apply to the device; otherwise 1 for the type, +1 for each of
    // vendor, product and serial (a case-insensitive prefix) that the rule names, times four
    // with the weight flag.
    unsigned int matchDevice(DeviceType type, unsigned int vendorId, unsigned int productId,
                             const char *serial) const;
    const char *toString() const;

protected:
    void free() override;
};
