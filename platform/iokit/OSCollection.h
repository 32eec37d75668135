#pragma once

#include "OSObject.h"

// What the collections share: a count, positional reading for iterators, and a stamp that
// changes with every modification so that an iterator can tell that it went stale.
// A collection is not locked internally; its owner serialises writers and readers.
class OSCollection : public OSObject
{
    KSIM_DECLARE_CLASS(OSCollection)

    virtual unsigned int getCount() const;
    // The object an iterator meets at `index` (a key for a dictionary), or null past the end.
    virtual OSObject *iteratorObjectAt(unsigned int index) const;
    unsigned int getUpdateStamp() const { return m_updateStamp; }
    // The objects an iterator meets, when the collection keeps them in one array (else null);
    // iterators read them directly.
    OSObject *const *iteratorArray() const { return m_array; }
    unsigned int iteratorArrayCount() const { return m_arrayCount; }

protected:
    void haveUpdated(OSObject *const *array = nullptr, unsigned int count = 0)
    {
        ++m_updateStamp;
        m_array = array;
        m_arrayCount = count;
    }

private:
    unsigned int m_updateStamp = 0;
    OSObject *const *m_array = nullptr;
    unsigned int m_arrayCount = 0;
};
