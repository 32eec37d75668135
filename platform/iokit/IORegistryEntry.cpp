/*
 * Keeps a registry entry's property table, name and location in a private block that init()
 * creates and free() destroys, with one mutex guarding all of it. Property reads and writes lock
 * that mutex around the dictionary. The typed setProperty() overloads wrap the value in a new OS
 * object, pass it to the object overload and drop their own reference. Names and locations are
 * copied into strings. A replaced string is kept in a retired list instead of being released, so
 * C-string pointers handed out earlier stay readable until free() releases everything.
 */
#include "IORegistryEntry.h"

#include "OSBoolean.h"
#include "OSData.h"
#include "OSDictionary.h"
#include "OSNumber.h"
#include "OSString.h"

#include <mutex>
#include <vector>

KSIM_DEFINE_CLASS(IORegistryEntry, OSObject)

struct IORegistryEntry::Private
{
    // Mutable so the const readers can lock it; it guards properties, name, location and retired
    // alike.
    mutable std::mutex mutex;
    OSDictionary *properties = nullptr;
    OSString *name = nullptr;
    OSString *location = nullptr;
    // Names and locations replaced while published: pointers handed out by getName() and
    // getLocation() stay valid for the entry's life.
    std::vector<OSString *> retired;

    // Puts a copy of `text` in `slot`, retiring what was there.
    void replace(OSString *&slot, const char *text)
    {
        // A null text leaves the old value in place, so setName(nullptr) does not clear the name.
        if (!text)
            return;
        // The copy is made before locking, so allocation runs outside the mutex; a failed
        // allocation also keeps the old value.
        OSString *string = OSString::withCString(text);
        if (!string)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (slot)
            retired.push_back(slot);
        slot = string;
    }
};

bool IORegistryEntry::init(OSDictionary *dictionary)
{
    // A second init() on the same object fails because m_private is already set, and the base
    // init() is then never reached.
    if (m_private || !OSObject::init())
        return false;
    // A given dictionary is copied, so the caller's later changes to it do not reach the entry;
    // with none, the table starts with room for 8.
    OSDictionary *properties =
        dictionary ? OSDictionary::withDictionary(dictionary) : OSDictionary::withCapacity(8);
    if (!properties)
        return false;
    // Private exists only once the table does, so after a failed init every accessor takes its
    // null-m_private path.
    m_private = new Private;
    m_private->properties = properties;
    return true;
}

OSObject *IORegistryEntry::getProperty(const char *key) const
{
    if (!m_private)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_private->mutex);
    // Unlike copyProperty(), no reference is taken for the caller.
    return m_private->properties->getObject(key);
}

OSObject *IORegistryEntry::copyProperty(const char *key) const
{
    if (!m_private)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_private->mutex);
    OSObject *object = m_private->properties->getObject(key);
    // The retain happens under the lock, so a concurrent setProperty() on the same key cannot drop
    // the object between lookup and retain; the caller owns this reference.
    if (object)
        object->retain();
    return object;
}

bool IORegistryEntry::setProperty(const char *key, const OSObject *object)
{
    if (!m_private)
        return false;
    std::lock_guard<std::mutex> lock(m_private->mutex);
    return m_private->properties->setObject(key, object);
}

namespace {
// Consumes the creation reference of a freshly made object: the table keeps its own, so the
// release leaves the table as owner; a null object from a failed allocation reports false.
template <class T> bool setAndRelease(IORegistryEntry *entry, const char *key, T *object)
{
    if (!object)
        return false;
    const bool done = entry->setProperty(key, static_cast<const OSObject *>(object));
    object->release();
    return done;
}
} // namespace

bool IORegistryEntry::setProperty(const char *key, const char *text)
{
    return setAndRelease(this, key, OSString::withCString(text));
}

bool IORegistryEntry::setProperty(const char *key, bool value)
{
    return setAndRelease(this, key, OSBoolean::withBoolean(value));
}

bool IORegistryEntry::setProperty(const char *key, unsigned long long value,
                                  unsigned int numberOfBits)
{
    return setAndRelease(this, key, OSNumber::withNumber(value, numberOfBits));
}

bool IORegistryEntry::setProperty(const char *key, const void *bytes, unsigned int length)
{
    return setAndRelease(this, key, OSData::withBytes(bytes, length));
}

IOReturn IORegistryEntry::setProperties(OSObject *)
{
    return kIOReturnUnsupported;
}

const char *IORegistryEntry::getName() const
{
    if (m_private) {
        std::lock_guard<std::mutex> lock(m_private->mutex);
        if (m_private->name)
            return m_private->name->getCStringNoCopy();
    }
    // Fallback for unnamed entries: the runtime class name, so an unnamed IOService reports
    // "IOService".
    return getMetaClass()->getClassName();
}

bool IORegistryEntry::hasName() const
{
    if (!m_private)
        return false;
    std::lock_guard<std::mutex> lock(m_private->mutex);
    return m_private->name != nullptr;
}

void IORegistryEntry::setName(const char *name)
{
    if (m_private)
        m_private->replace(m_private->name, name);
}

const char *IORegistryEntry::getLocation() const
{
    if (!m_private)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_private->mutex);
    return m_private->location ? m_private->location->getCStringNoCopy() : nullptr;
}

void IORegistryEntry::setLocation(const char *location)
{
    if (m_private)
        m_private->replace(m_private->location, location);
}

void IORegistryEntry::free()
{
    if (m_private) {
        if (m_private->properties)
            m_private->properties->release();
        if (m_private->name)
            m_private->name->release();
        if (m_private->location)
            m_private->location->release();
        // Retired strings are released only here, which is what keeps old getName() and
        // getLocation() pointers valid for the entry's life.
        for (OSString *string : m_private->retired)
            string->release();
        delete m_private;
        m_private = nullptr;
    }
    // The base free() runs last, after the private block is gone.
    OSObject::free();
}
