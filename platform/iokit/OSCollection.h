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

protected:
    void haveUpdated() { ++m_updateStamp; }

private:
    unsigned int m_updateStamp = 0;
};
