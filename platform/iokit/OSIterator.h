#pragma once

#include "OSObject.h"

// Walks a sequence of objects; getNextObject() gives null at the end or once the iterator
// is no longer valid (its collection changed).
class OSIterator : public OSObject
{
    KSIM_DECLARE_CLASS(OSIterator)

    virtual void reset();
    virtual bool isValid() const;
    virtual OSObject *getNextObject();
};
