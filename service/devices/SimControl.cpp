/*
 * Runs the text commands of the simulation's control channel against the simulated kernel. A plug
 * request's FIELD=VALUE arguments go into a Fields object, and the readers for the chosen kind
 * take the fields they know into a spec. Fields then names any value that did not parse, or any
 * field no reader took, so a misspelt field fails the command instead of being ignored. Only after
 * that check is the device made, under the mutex, and kept in the plugged list with its kind and a
 * description. Media and write-test walk a Subtree of retained services from a device's whole
 * medium down, and plug and unplug end by waiting for the kernel to settle.
 */
#include "SimControl.h"

#include "TextFields.h"

#include <IOMedia.h>
#include <OSIterator.h>
#include <OSString.h>
#include <SimBlockDevice.h>
#include <SimVolume.h>

#include <cstdio>
#include <set>

namespace {

using namespace iokitsim;

// The simulated disks live in this process's memory.
const uint64_t MaxDiskBytes = 256ULL * 1024 * 1024;

// Holds the FIELD=VALUE arguments of one plug command by name. Each reader takes a field, which
// marks it used, so problem() can afterwards report a value that failed to read or a field that no
// reader of the chosen kind asked for.
class Fields
{
public:
    // Takes "name=value" arguments; false with a reason for anything else or a repeat.
    bool parse(const std::vector<std::string> &args, size_t from, std::string *error)
    {
        // Starts at `from`, which plug passes as 2 so the command and the kind are skipped.
        for (size_t i = from; i < args.size(); ++i) {
            const size_t equals = args[i].find('=');
            // A missing '=' or an empty name such as "=5" is refused, but "name=" is accepted: its
            // empty value means "leave the property out" to the readers below.
            if (equals == std::string::npos || equals == 0) {
                *error = "expected FIELD=VALUE, got \"" + args[i] + "\"";
                return false;
            }
            const std::string name = args[i].substr(0, equals);
            // emplace keeps the first value and reports false for a name already present, so
            // "serial=a serial=b" fails instead of one silently winning.
            if (!m_values.emplace(name, args[i].substr(equals + 1)).second) {
                *error = "the field " + name + " is given twice";
                return false;
            }
        }
        return true;
    }

    // Null when the field was not given, so the caller keeps its default. The field counts as used
    // even if its value then fails to read; that failure is reported through m_bad instead.
    const std::string *take(const std::string &name)
    {
        const auto found = m_values.find(name);
        if (found == m_values.end())
            return nullptr;
        m_used.insert(name);
        return &found->second;
    }

    // A text; an empty value leaves the property out.
    bool text(const std::string &name, std::optional<std::string> *value)
    {
        // An absent field leaves *value as it was, while an empty one resets it to nullopt. Text
        // fields cannot fail, so this always returns true.
        if (const std::string *given = take(name))
            *value = given->empty() ? std::nullopt : std::optional<std::string>(*given);
        return true;
    }

    // Decimal, or hexadecimal after "0x"; an empty value leaves the property out.
    template <typename T> bool number(const std::string &name, std::optional<T> *value)
    {
        const std::string *given = take(name);
        // Not given: the caller's default stays in place and reading goes on.
        if (!given)
            return true;
        if (given->empty()) {
            *value = std::nullopt;
            return true;
        }
        T parsed = 0;
        // On a parse failure only the name is kept, and problem() turns it into "bad value for
        // NAME".
        if (!TextFields::parseNumber(*given, &parsed)) {
            m_bad = name;
            return false;
        }
        *value = parsed;
        return true;
    }

    // For properties that cannot be left out, an empty value, like an absent one, keeps the
    // caller's default instead of clearing it.
    template <typename T> bool number(const std::string &name, T *value)
    {
        std::optional<T> parsed;
        if (!number(name, &parsed))
            return false;
        if (parsed)
            *value = *parsed;
        return true;
    }

    bool flag(const std::string &name, bool *value)
    {
        const std::string *given = take(name);
        if (!given)
            return true;
        // Only the exact texts "0" and "1" are accepted; "true" or "yes" mark the field as bad.
        if (*given != "0" && *given != "1") {
            m_bad = name;
            return false;
        }
        *value = *given == "1";
        return true;
    }

    // A field nobody took, or the one that did not read; empty when all is well.
    std::string problem() const
    {
        // One bad value is reported ahead of any unknown field, and a later setBad replaces an
        // earlier one.
        if (!m_bad.empty())
            return "bad value for " + m_bad;
        // The map is sorted by name, so when several fields are unknown the alphabetically first
        // is the one named.
        for (const auto &[name, value] : m_values)
            if (!m_used.count(name))
                return "unknown field " + name;
        return std::string();
    }

    void setBad(const std::string &name) { m_bad = name; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_used;
    std::string m_bad;
};

// Size in bytes, with an optional k, m or g (binary multiples).
bool readSize(Fields &fields, uint64_t *size)
{
    // With no size field the spec's default size stands and no limit is checked here.
    const std::string *given = fields.take("size");
    if (!given)
        return true;
    std::string digits = *given;
    uint64_t unit = 1;
    if (!digits.empty()) {
        // OR-ing 0x20 lowercases an ASCII letter, so "4M" and "4m" both select binary megabytes,
        // leaving digits "4".
        const char last = static_cast<char>(digits.back() | 0x20);
        if (last == 'k' || last == 'm' || last == 'g') {
            // The largest unit, 2^30, still fits in an int before it widens to uint64_t.
            unit = last == 'k' ? 1024 : last == 'm' ? 1024 * 1024 : 1024 * 1024 * 1024;
            digits.pop_back();
        }
    }
    uint64_t value = 0;
    // The limit is divided by the unit, not the value multiplied, so a huge count cannot overflow.
    // For example "256m" passes (256 ≤ 268435456 / 1048576) and "257m" fails; zero is refused.
    if (!TextFields::parseNumber(digits, &value) || value == 0 || value > MaxDiskBytes / unit) {
        fields.setBad("size");
        return false;
    }
    *size = value * unit;
    return true;
}

bool readDisk(Fields &fields, DiskSpec *disk)
{
    std::optional<std::string> label;
    std::optional<std::string> content;
    // The && chain stops at the first failure, so later fields stay untaken. problem() still
    // reports the failed one, because m_bad takes precedence over unknown fields.
    bool ok = readSize(fields, &disk->size) && fields.flag("writable", &disk->writable) &&
              fields.flag("write-protected", &disk->writeProtected) &&
              fields.flag("partitioned", &disk->partitioned) && fields.text("label", &label) &&
              fields.text("content", &content);
    // Label and content only go to the first volume. A disk spec with no volumes takes these
    // fields and drops them, so they are not reported as unknown.
    if (!disk->volumes.empty()) {
        if (label)
            disk->volumes.front().label = *label;
        if (content)
            disk->volumes.front().content = *content;
    }
    // A disk must hold at least 64 of its blocks: with 512-byte blocks anything under 32768 bytes
    // is refused as a bad size.
    if (ok && disk->size < 64ULL * disk->blockSize) {
        fields.setBad("size");
        ok = false;
    }
    return ok;
}

bool readUsb(Fields &fields, UsbIdentity *usb)
{
    return fields.number("vendor-id", &usb->vendorId) &&
           fields.number("product-id", &usb->productId) && fields.text("serial", &usb->serial) &&
           fields.text("vendor-name", &usb->vendorName) &&
           fields.text("product-name", &usb->productName);
}

// Lowercase hexadecimal without a "0x" prefix. 24 characters hold the 16 digits of any 64-bit
// value and the terminator.
std::string hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Builds the one-line identity shown by the devices command. Ids that were left out show as "-",
// and absent names as empty text.
std::string describe(const UsbIdentity &usb)
{
    return usb.vendorName.value_or("") + " " + usb.productName.value_or("") + ", ids " +
           (usb.vendorId ? hex(*usb.vendorId) : "-") + ":" +
           (usb.productId ? hex(*usb.productId) : "-") + ", serial " + usb.serial.value_or("-");
}

// Retained services of a device's subtree below its whole medium, whole medium first.
class Subtree
{
public:
    // Collects services breadth-first. The index loop is needed because push_back can reallocate
    // the vector, which would invalidate an iterator. Every service is retained as it is added, so
    // the vector owns one reference per entry.
    explicit Subtree(IOService *top)
    {
        if (!top)
            return;
        top->retain();
        m_services.push_back(top);
        for (size_t i = 0; i < m_services.size(); ++i) {
            // The client iterator belongs to this loop and is released once its clients have been
            // collected.
            OSIterator *clients = m_services[i]->getClientIterator();
            if (!clients)
                continue;
            while (OSObject *object = clients->getNextObject()) {
                // Clients that are not services are skipped and take no reference.
                if (IOService *service = ioCast<IOService>(object)) {
                    service->retain();
                    m_services.push_back(service);
                }
            }
            clients->release();
        }
    }
    // Releases exactly the references taken in the constructor, one per entry.
    ~Subtree()
    {
        for (IOService *service : m_services)
            service->release();
    }
    // Copying is deleted because a copy would release every service a second time.
    Subtree(const Subtree &) = delete;
    Subtree &operator=(const Subtree &) = delete;

    // Keeps traversal order, so when the whole medium is of type T it comes first.
    template <typename T> std::vector<T *> all() const
    {
        std::vector<T *> found;
        for (IOService *service : m_services)
            if (T *object = ioCast<T>(service))
                found.push_back(object);
        return found;
    }

private:
    std::vector<IOService *> m_services;
};

// Empty when the property is missing or is not a string.
std::string stringProperty(IORegistryEntry *entry, const char *key)
{
    OSObject *value = entry->copyProperty(key);
    const OSString *string = ioCast<OSString>(value);
    // The text is copied into a std::string before the property is released, since
    // getCStringNoCopy returns the object's own buffer.
    std::string text = string ? string->getCStringNoCopy() : "";
    if (value)
        value->release();
    return text;
}

} // namespace

SimControl::SimControl(Settle settle) : m_settle(std::move(settle)) {}

// With no settle function, or when settling succeeds, nothing is added to the reply. Otherwise the
// reply gets a new line with the reason in parentheses, or a generic timeout note when no reason
// was given.
std::string SimControl::settled()
{
    std::string why;
    if (!m_settle || m_settle(&why))
        return std::string();
    return "\n(" + (why.empty() ? std::string("the kernel had not settled in time") : why) + ")";
}

// Unplugs whatever is still plugged, so no simulated device outlives its controller.
SimControl::~SimControl()
{
    unplugAll();
}

std::string SimControl::usage()
{
    return "simulated devices (the running service's kernel):\n"
           "  plug KIND [FIELD=VALUE ...]   plug a device, print its tag\n"
           "      KIND: usb-stick, firewire-disk, card-reader, cd-dvd, thunderbolt\n"
           "      every kind: size=BYTES[k|m|g] (at most 256m), writable=0|1,\n"
           "        write-protected=0|1, partitioned=0|1, label=NAME, content=FAT32|ExFAT|HFS|...\n"
           "      usb-stick: vendor-id, product-id, serial, vendor-name, product-name\n"
           "      firewire-disk: guid, vendor-id, product-id, vendor-name, product-name\n"
           "      card-reader: vendor-id, product-id (of the reader)\n"
           "      cd-dvd: disc=cd|dvd, name (the drive's name), media-type (DVD-ROM, DVD-RW,\n"
           "        CD-R, ...), usb=0|1 with the usb-stick fields for a drive behind USB\n"
           "      thunderbolt: uid, vendor-id, product-id, vendor-name, product-name, switch=0|1\n"
           "      numbers are decimal or 0x-hexadecimal; an empty value leaves a property out\n"
           "  unplug TAG                    unplug a device\n"
           "  devices                       list the plugged devices\n"
           "  media TAG                     the device's media (whole, filtered child, "
           "partitions)\n"
           "  volumes [TAG]                 what is mounted, writable or read-only\n"
           "  write-test TAG                write to each mounted volume of the device: does the\n"
           "                                write reach the device?\n";
}

// Each line of the request is one argument, so a field value may contain spaces but not a newline.
std::string SimControl::handle(const std::string &request)
{
    return run(TextFields::split(request, '\n'));
}

std::string SimControl::run(const std::vector<std::string> &args)
{
    // An empty request, or one whose first line is empty, has no command to dispatch.
    if (args.empty() || args[0].empty())
        return "ERROR empty command";
    const std::string &command = args[0];
    if (command == "plug")
        return plug(args);
    // Each command checks its exact argument count; a wrong count falls through to the
    // unknown-command error.
    if (command == "unplug" && args.size() == 2)
        return unplug(args[1]);
    if (command == "devices" && args.size() == 1)
        return devices();
    if (command == "media" && args.size() == 2)
        return media(args[1]);
    // With no tag, volumes lists the volumes of every device.
    if (command == "volumes" && args.size() <= 2)
        return volumes(args.size() == 2 ? args[1] : std::string());
    if (command == "write-test" && args.size() == 2)
        return writeTest(args[1]);
    return "ERROR unknown command or wrong arguments: " + command;
}

// Returns the first plugged device with this tag, or null. It reads m_devices without locking, so
// callers must already hold m_mutex.
SimDevicePtr SimControl::find(const std::string &tag) const
{
    for (const Plugged &plugged : m_devices)
        if (plugged.device->tag() == tag)
            return plugged.device;
    return nullptr;
}

std::string SimControl::plug(const std::vector<std::string> &args)
{
    if (args.size() < 2)
        return "ERROR plug needs a kind: usb-stick, firewire-disk, card-reader, cd-dvd or "
               "thunderbolt";
    const std::string &kind = args[1];
    Fields fields;
    std::string error;
    // Fields start after the command and the kind, at index 2.
    if (!fields.parse(args, 2, &error))
        return "ERROR " + error;

    // Making the device is deferred until every field has been checked, so a command that fails
    // plugs nothing.
    std::function<SimDevicePtr()> make;
    std::string identity;
    bool ok = true;
    if (kind == "usb-stick") {
        UsbStickSpec spec;
        ok = readUsb(fields, &spec.usb) && readDisk(fields, &spec.disk);
        // The identity is built even when reading failed, but it is only kept if the device is
        // actually made.
        identity = describe(spec.usb);
        // The lambda captures the spec by value, so it holds everything needed to make the device
        // later.
        make = [spec] { return plugUsbStick(spec); };
    } else if (kind == "firewire-disk") {
        FireWireDiskSpec spec;
        ok = fields.number("guid", &spec.guid) && fields.number("vendor-id", &spec.vendorId) &&
             fields.number("product-id", &spec.modelId) &&
             fields.text("vendor-name", &spec.vendorName) &&
             fields.text("product-name", &spec.productName) && readDisk(fields, &spec.disk);
        identity = spec.vendorName.value_or("") + " " + spec.productName.value_or("") + ", guid " +
                   (spec.guid ? hex(*spec.guid) : "-");
        make = [spec] { return plugFireWireDisk(spec); };
    } else if (kind == "card-reader") {
        CardReaderSpec spec;
        std::optional<uint32_t> vendor;
        std::optional<uint32_t> product;
        ok = fields.number("vendor-id", &vendor) && fields.number("product-id", &product) &&
             readDisk(fields, &spec.card);
        // The matched name is built only if either id was given, with a missing one shown as 0:
        // vendor-id=0x1217 alone gives "pci1217,0".
        if (vendor || product)
            spec.nameMatched = "pci" + hex(vendor.value_or(0)) + "," + hex(product.value_or(0));
        identity = "card reader " + spec.nameMatched.value_or("-");
        make = [spec] { return plugCardReader(spec); };
    } else if (kind == "cd-dvd") {
        OpticalDriveSpec spec;
        std::optional<std::string> disc;
        ok = fields.text("disc", &disc) && fields.text("name", &spec.mediaName) &&
             fields.text("media-type", &spec.mediaType) && fields.flag("usb", &spec.behindUsb);
        if (ok && disc && *disc != "cd" && *disc != "dvd") {
            fields.setBad("disc");
            ok = false;
        }
        // Without a disc field, the spec's default kind stands.
        if (ok && disc)
            spec.kind = *disc == "cd" ? DiscKind::CD : DiscKind::DVD;
        // The USB fields are only read when usb=1. Otherwise they stay untaken, and problem()
        // fails the command with "unknown field".
        if (ok && spec.behindUsb)
            ok = readUsb(fields, &spec.usb);
        ok = ok && readDisk(fields, &spec.disc);
        identity = spec.mediaName.value_or("") + ", " + spec.mediaType.value_or("") +
                   (spec.behindUsb ? ", behind USB: " + describe(spec.usb) : "");
        make = [spec] { return plugOpticalDrive(spec); };
    } else if (kind == "thunderbolt") {
        ThunderboltSpec spec;
        ok = fields.number("uid", &spec.uid) && fields.number("vendor-id", &spec.vendorId) &&
             fields.number("product-id", &spec.modelId) &&
             fields.text("vendor-name", &spec.vendorName) &&
             fields.text("product-name", &spec.modelName) &&
             fields.flag("switch", &spec.withSwitch) && readDisk(fields, &spec.disk);
        identity = spec.vendorName.value_or("") + " " + spec.modelName.value_or("") + ", uid " +
                   hex(spec.uid) + (spec.withSwitch ? "" : ", no switch");
        make = [spec] { return plugThunderboltDevice(spec); };
    } else {
        return "ERROR unknown kind " + kind +
               ": usb-stick, firewire-disk, card-reader, cd-dvd or thunderbolt";
    }
    // problem() is checked even when every reader succeeded, so that an unknown field still fails
    // the command.
    const std::string problem = fields.problem();
    if (!ok || !problem.empty())
        return "ERROR " + (problem.empty() ? std::string("bad field") : problem);

    // The lock covers making the device, recording it and settling, so no other command runs while
    // the kernel settles.
    std::lock_guard<std::mutex> lock(m_mutex);
    SimDevicePtr device = make();
    if (!device)
        return "ERROR the device could not be made";
    m_devices.push_back({kind, identity, device});
    // The reply is the new tag, followed by the settle note when the kernel did not settle.
    return device->tag() + settled();
}

std::string SimControl::unplug(const std::string &tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        // The loop returns right after erase, so the invalidated iterator is never advanced.
        if (it->device->tag() != tag)
            continue;
        it->device->unplug(true);
        m_devices.erase(it);
        return "unplugged " + tag + settled();
    }
    return "ERROR no plugged device " + tag;
}

void SimControl::unplugAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Plugged &plugged : m_devices)
        plugged.device->unplug(true);
    m_devices.clear();
}

// One tab-separated line per device, in the order they were plugged.
std::string SimControl::devices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string reply;
    for (const Plugged &plugged : m_devices)
        reply += plugged.device->tag() + "\t" + plugged.kind + "\t" + plugged.identity + "\n";
    return reply.empty() ? "(no device is plugged)" : reply;
}

std::string SimControl::media(const std::string &tag) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SimDevicePtr device = find(tag);
    if (!device)
        return "ERROR no plugged device " + tag;
    std::string reply;
    const Subtree tree(device->wholeMedia());
    for (IOMedia *medium : tree.all<IOMedia>()) {
        // A medium carrying the "ORVMatch" property is reported as the filter's child. Other media
        // below the whole medium are reported as partitions.
        const bool child = medium->getProperty("ORVMatch") != nullptr;
        reply += std::string(medium->getName()) + "\t" + std::to_string(medium->getSize()) + "\t" +
                 (medium->isWritable() ? "writable" : "read-only") + "\t" +
                 (medium->isRegistered() ? "published" : "not published") + "\t" +
                 (medium == device->wholeMedia() ? "whole medium"
                  : child                        ? "child of the filter"
                                                 : "partition") +
                 "\n";
    }
    return reply.empty() ? "(the device has no medium)" : reply;
}

std::string SimControl::volumes(const std::string &tag) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A tag that names no plugged device is an error even if stale mounted volumes still carry it.
    if (!tag.empty() && !find(tag))
        return "ERROR no plugged device " + tag;
    std::string reply;
    for (const MountedVolume &volume : SimVolume::mounted()) {
        if (!tag.empty() && volume.deviceTag != tag)
            continue;
        reply += volume.deviceTag + "\t" + volume.label + "\t" + volume.content + "\t" +
                 volume.bsdName + "\t" + (volume.writable ? "writable" : "read-only") + "\n";
    }
    return reply.empty() ? "(no volume is mounted)" : reply;
}

std::string SimControl::writeTest(const std::string &tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SimDevicePtr device = find(tag);
    if (!device)
        return "ERROR no plugged device " + tag;
    const Subtree tree(device->wholeMedia());
    std::string reply;
    for (SimVolume *volume : tree.all<SimVolume>()) {
        IOMedia *medium = volume->getMedium();
        if (!medium)
            continue;
        // The volume's last block, written back as it was: the device sees a write and
        // its data stays the same.
        const uint64_t block =
            medium->getPreferredBlockSize() ? medium->getPreferredBlockSize() : 512;
        // The last block is used: a 1048576-byte medium with 512-byte blocks gives offset 1048064.
        // A medium smaller than one block is tested at offset 0.
        const uint64_t offset = medium->getSize() >= block ? medium->getSize() - block : 0;
        std::vector<uint8_t> bytes(static_cast<size_t>(block));
        // The storage's write-request count, taken before and after, shows whether the volume's
        // write got through to the device, whatever result the volume returned.
        const uint64_t before = device->storage()->writeRequests();
        IOReturn result = volume->readBytes(offset, bytes.data(), block);
        // The write happens only after a successful read, so the bytes written are the ones just
        // read.
        if (result == kIOReturnSuccess)
            result = volume->writeBytes(offset, bytes.data(), block);
        const uint64_t reached = device->storage()->writeRequests() - before;
        char code[16];
        // The IOReturn code is printed as eight hexadecimal digits, for example 0x00000000 on
        // success.
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(result));
        const std::string bsdName = stringProperty(medium, "BSD Name");
        std::string label;
        // The label comes from the mounted volume whose BSD name matches; the last match wins. A
        // medium without a BSD name matches nothing and is shown by its name.
        for (const MountedVolume &mounted : SimVolume::mounted())
            if (!bsdName.empty() && mounted.bsdName == bsdName)
                label = mounted.label;
        reply += (label.empty() ? std::string(medium->getName()) : label) + "\t";
        // A success that reached the device counts as written. A not-writable result is a refusal,
        // noting whether the device or an earlier layer refused. Anything else, including a
        // success that never reached the device, is a failure.
        if (result == kIOReturnSuccess && reached > 0)
            reply += "written: the write reached the device\n";
        else if (result == kIOReturnNotWritable)
            reply += std::string("refused (") + code +
                     "): " + (reached ? "the device refused it" : "nothing reached the device") +
                     "\n";
        else
            reply += std::string("failed (") + code + "): " +
                     (reached ? "a write reached the device" : "nothing reached the device") + "\n";
    }
    return reply.empty() ? "no volume of " + tag + " is mounted: nothing to write to" : reply;
}
