#pragma once

#include "OSCollection.h"
#include "OSIterator.h"

// Iterates a collection in its order. Holds the collection retained; the objects it gives are
// not retained for the caller.
class OSCollectionIterator final : public OSIterator
{
    KSIM_DECLARE_CLASS(OSCollectionIterator)

    static OSCollectionIterator *withCollection(const OSCollection *collection);

    virtual bool initWithCollection(const OSCollection *collection);
    void reset() override;
    bool isValid() const override
    {
        return m_collection && m_stamp == m_collection->getUpdateStamp();
    }
    // Inline: rights lookups walk every item of a large set with it.
    OSObject *getNextObject() override
    {
        if (!isValid())
            return nullptr;
        OSObject *object;
        if (OSObject *const *array = m_collection->iteratorArray())
            object = m_index < m_collection->iteratorArrayCount() ? array[m_index] : nullptr;
        else
            object = m_collection->iteratorObjectAt(m_index);
        if (object)
            ++m_index;
        return object;
    }

protected:
    void free() override;

private:
    const OSCollection *m_collection = nullptr;
    unsigned int m_index = 0;
    unsigned int m_stamp = 0;
};
