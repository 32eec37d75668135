/*
 * Keeps key-value pairs in insertion order in a vector, with OSSymbol keys found by a linear
 * string comparison. The dictionary holds one reference to each key and one to each value. Setting
 * a key that already exists swaps the value in place and keeps the original key. Every change
 * bumps the update stamp through haveUpdated, which invalidates open iterators; iterators walk the
 * keys by position through iteratorObjectAt.
 */
#include "OSDictionary.h"

#include "OSSymbol.h"

#include <cstring>
#include <vector>

KSIM_DEFINE_CLASS(OSDictionary, OSCollection)

struct OSDictionary::Storage
{
    struct Entry
    {
        const OSSymbol *key;
        OSObject *value;
    };
    std::vector<Entry> entries;

    // A linear scan by C string, so a lookup costs one comparison per entry; returns -1 when the
    // key is absent.
    int find(const char *key) const
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (std::strcmp(entries[i].key->getCStringNoCopy(), key) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
};

OSDictionary *OSDictionary::withCapacity(unsigned int capacity)
{
    OSDictionary *dictionary = new OSDictionary;
    if (dictionary && !dictionary->initWithCapacity(capacity)) {
        dictionary->release();
        return nullptr;
    }
    return dictionary;
}

OSDictionary *OSDictionary::withDictionary(const OSDictionary *source, unsigned int capacity)
{
    if (!source)
        return nullptr;
    OSDictionary *dictionary =
        withCapacity(capacity > source->getCount() ? capacity : source->getCount());
    if (!dictionary)
        return nullptr;
    for (const Storage::Entry &entry : source->m_storage->entries)
        dictionary->setObject(entry.key, entry.value);
    return dictionary;
}

bool OSDictionary::initWithCapacity(unsigned int capacity)
{
    if (m_storage || !OSCollection::init())
        return false;
    m_storage = new Storage;
    m_storage->entries.reserve(capacity);
    return true;
}

bool OSDictionary::setObject(const char *key, const OSObject *object)
{
    if (!key || !object)
        return false;
    // This reference is released after the call; the stored entry keeps the one that
    // setObject(OSString) gets from withString.
    const OSSymbol *symbol = OSSymbol::withCString(key);
    if (!symbol)
        return false;
    const bool done = setObject(symbol, object);
    symbol->release();
    return done;
}

bool OSDictionary::setObject(const OSString *key, const OSObject *object)
{
    // Fails before initWithCapacity has run, because there is no storage yet.
    if (!key || !object || !m_storage)
        return false;
    const OSSymbol *symbol = OSSymbol::withString(key);
    if (!symbol)
        return false;
    // Retained before the old value is released, so setting the same object again under its key
    // never frees it in between.
    object->retain();
    const int index = m_storage->find(symbol->getCStringNoCopy());
    if (index >= 0) {
        Storage::Entry &entry = m_storage->entries[static_cast<size_t>(index)];
        entry.value->release();
        entry.value = const_cast<OSObject *>(object);
        // The existing key stays, so the extra reference from withString is dropped.
        symbol->release();
    } else {
        // A new entry keeps the reference from withString as the dictionary's own key reference.
        m_storage->entries.push_back({symbol, const_cast<OSObject *>(object)});
    }
    // Any set bumps the stamp, even one with an unchanged value. With no array given, iterators
    // take the iteratorObjectAt path.
    haveUpdated();
    return true;
}

OSObject *OSDictionary::getObject(const char *key) const
{
    if (!key || !m_storage)
        return nullptr;
    const int index = m_storage->find(key);
    return index >= 0 ? m_storage->entries[static_cast<size_t>(index)].value : nullptr;
}

OSObject *OSDictionary::getObject(const OSString *key) const
{
    return key ? getObject(key->getCStringNoCopy()) : nullptr;
}

void OSDictionary::removeObject(const char *key)
{
    if (!key || !m_storage)
        return;
    const int index = m_storage->find(key);
    if (index < 0)
        return;
    // Copied out before the erase so that both references can be released once the vector no
    // longer holds them.
    Storage::Entry entry = m_storage->entries[static_cast<size_t>(index)];
    m_storage->entries.erase(m_storage->entries.begin() + index);
    entry.key->release();
    entry.value->release();
    haveUpdated();
}

void OSDictionary::flushCollection()
{
    if (!m_storage)
        return;
    std::vector<Storage::Entry> entries;
    // Swapped out first, so the dictionary is already empty while the released objects run their
    // free.
    entries.swap(m_storage->entries);
    for (const Storage::Entry &entry : entries) {
        entry.key->release();
        entry.value->release();
    }
    haveUpdated();
}

unsigned int OSDictionary::getCount() const
{
    return m_storage ? static_cast<unsigned int>(m_storage->entries.size()) : 0;
}

OSObject *OSDictionary::iteratorObjectAt(unsigned int index) const
{
    // Iterators see keys, not values; for example, index 0 gives the first key inserted.
    return const_cast<OSSymbol *>(keyAt(index));
}

const OSSymbol *OSDictionary::keyAt(unsigned int index) const
{
    return index < getCount() ? m_storage->entries[index].key : nullptr;
}

OSObject *OSDictionary::valueAt(unsigned int index) const
{
    return index < getCount() ? m_storage->entries[index].value : nullptr;
}

bool OSDictionary::isEqualTo(const OSObject *other) const
{
    const OSDictionary *dictionary = ioCast<OSDictionary>(other);
    if (!dictionary || dictionary->getCount() != getCount())
        return false;
    for (unsigned int i = 0; i < getCount(); ++i) {
        const OSObject *theirs = dictionary->getObject(keyAt(i));
        // Order does not matter: each key is looked up by name in the other dictionary, and a
        // missing key or an unequal value returns false.
        if (!theirs || !valueAt(i)->isEqualTo(theirs))
            return false;
    }
    return true;
}

void OSDictionary::free()
{
    // Releases every key and value reference before the storage is deleted.
    flushCollection();
    delete m_storage;
    m_storage = nullptr;
    OSCollection::free();
}
