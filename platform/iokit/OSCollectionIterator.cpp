/*
 * The base iterator is always invalid and yields nothing. The collection iterator retains its
 * collection and records the collection's update stamp at init and at reset, so any later change
 * to the collection makes it invalid.
 */
#include "OSCollectionIterator.h"

#include "OSCollection.h"

KSIM_DEFINE_CLASS(OSIterator, OSObject)

void OSIterator::reset() {}

bool OSIterator::isValid() const
{
    return false;
}

OSObject *OSIterator::getNextObject()
{
    return nullptr;
}

KSIM_DEFINE_CLASS(OSCollectionIterator, OSIterator)

OSCollectionIterator *OSCollectionIterator::withCollection(const OSCollection *collection)
{
    OSCollectionIterator *iterator = new OSCollectionIterator;
    if (iterator && !iterator->initWithCollection(collection)) {
        iterator->release();
        return nullptr;
    }
    return iterator;
}

bool OSCollectionIterator::initWithCollection(const OSCollection *collection)
{
    // Refuses a null collection and a second init of the same iterator.
    if (!collection || m_collection || !OSIterator::init())
        return false;
    collection->retain();
    m_collection = collection;
    m_stamp = collection->getUpdateStamp();
    return true;
}

void OSCollectionIterator::reset()
{
    m_index = 0;
    // Rewinding also takes the collection's current stamp, which makes a stale iterator valid
    // again.
    if (m_collection)
        m_stamp = m_collection->getUpdateStamp();
}

void OSCollectionIterator::free()
{
    if (m_collection)
        m_collection->release();
    m_collection = nullptr;
    OSIterator::free();
}
