/*
 * Keeps members in a vector for insertion order and iteration, and in a hash set for identity
 * lookups; both hold the same pointers. Each change retains or releases the member and reports the
 * new array and count through haveUpdated. free() empties the set, deletes the storage and then
 * runs OSCollection::free().
 */
#include "OSSet.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

KSIM_DEFINE_CLASS(OSSet, OSCollection)

struct OSSet::Storage
{
    std::vector<OSObject *> order;
    std::unordered_set<const OSObject *> members;
};

OSSet *OSSet::withCapacity(unsigned int capacity)
{
    OSSet *set = new OSSet;
    if (set && !set->initWithCapacity(capacity)) {
        set->release();
        return nullptr;
    }
    return set;
}

OSSet *OSSet::withSet(const OSSet *source, unsigned int capacity)
{
    if (!source)
        return nullptr;
    // The copy reserves at least the source's count; setObject then retains each member again for
    // the new set.
    OSSet *set = withCapacity(std::max(capacity, source->getCount()));
    if (!set)
        return nullptr;
    for (OSObject *object : source->m_storage->order)
        set->setObject(object);
    return set;
}

bool OSSet::initWithCapacity(unsigned int capacity)
{
    if (m_storage || !OSCollection::init())
        return false;
    m_storage = new Storage;
    m_storage->order.reserve(capacity);
    m_storage->members.reserve(capacity);
    return true;
}

bool OSSet::setObject(const OSObject *object)
{
    if (!object || !m_storage)
        return false;
    // A duplicate is reported as success without a second retain, so a member holds exactly one
    // reference from the set.
    if (!m_storage->members.insert(object).second)
        return true;
    object->retain();
    m_storage->order.push_back(const_cast<OSObject *>(object));
    haveUpdated(m_storage->order.data(), static_cast<unsigned int>(m_storage->order.size()));
    return true;
}

void OSSet::removeObject(const OSObject *object)
{
    if (!object || !m_storage || m_storage->members.erase(object) == 0)
        return;
    auto &order = m_storage->order;
    order.erase(std::find(order.begin(), order.end(), object));
    haveUpdated(m_storage->order.data(), static_cast<unsigned int>(m_storage->order.size()));
    // The release comes last, so the object stays alive while haveUpdated runs.
    object->release();
}

bool OSSet::containsObject(const OSObject *object) const
{
    return object && m_storage && m_storage->members.count(object) != 0;
}

void OSSet::flushCollection()
{
    if (!m_storage)
        return;
    std::vector<OSObject *> order;
    // Swapping the vector out empties the set before any member is released, so code that runs
    // when a member is freed sees an empty set.
    order.swap(m_storage->order);
    m_storage->members.clear();
    haveUpdated(m_storage->order.data(), static_cast<unsigned int>(m_storage->order.size()));
    for (OSObject *object : order)
        object->release();
}

unsigned int OSSet::getCount() const
{
    return m_storage ? static_cast<unsigned int>(m_storage->order.size()) : 0;
}

OSObject *OSSet::iteratorObjectAt(unsigned int index) const
{
    return m_storage && index < m_storage->order.size() ? m_storage->order[index] : nullptr;
}

void OSSet::free()
{
    flushCollection();
    delete m_storage;
    m_storage = nullptr;
    OSCollection::free();
}
