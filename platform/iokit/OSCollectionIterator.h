#pragma once

#include "OSIterator.h"

class OSCollection;

// Iterates a collection in its order. Holds the collection retained; the objects it gives are
// not retained for the caller.
class OSCollectionIterator final : public OSIterator
{
    KSIM_DECLARE_CLASS(OSCollectionIterator)

    static OSCollectionIterator *withCollection(const OSCollection *collection);

    virtual bool initWithCollection(const OSCollection *collection);
    void reset() override;
    bool isValid() const override;
    OSObject *getNextObject() override;

protected:
    void free() override;

private:
    const OSCollection *m_collection = nullptr;
    unsigned int m_index = 0;
    unsigned int m_stamp = 0;
};
