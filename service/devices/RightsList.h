#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The two text forms of a rights rule and the rule's meaning for a device.
//
// The applications write a rule as class, vendor id, product id, serial number and right,
// then "0", an empty field and "1", separated by tabs, class and right in decimal. The kernel
// extension reads every number in hexadecimal (its "rights-list" lines): class and right are
// rewritten, the ids are hexadecimal already, and the serial number and the trailing fields
// go through as they are.
class RightsList
{
public:
    // The kernel's lines for a list of the applications' lines, in list order; empty lines
    // are left out. False, with the reason, when a line has no class or right field, when
    // either is not a decimal number below 2^32, when it holds a NUL (the kernel reads C
    // strings), when the kernel extension's rights item does not take the converted line
    // (the extension would keep the other lines in force), or when its vendor or product id
    // is empty or blank (the extension would read the next field in its place): that line
    // cannot be converted, and no line is given.
    static bool toKernelLines(const std::string &list, std::vector<std::string> *lines,
                              std::string *error);

    // The right the kernel extension gives a device under these lines: the line with the
    // best score, the first of equal ones; 0 when no line applies.
    static int64_t rightFor(const std::vector<std::string> &kernelLines, uint32_t type,
                            uint32_t vendorId, uint32_t productId, const std::string &serial);

    // One line's score for a device (0: it does not apply) and its right.
    static unsigned score(const std::string &kernelLine, uint32_t type, uint32_t vendorId,
                          uint32_t productId, const std::string &serial);
    static int64_t rightOf(const std::string &kernelLine);
};
