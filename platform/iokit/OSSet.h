#pragma once

#include "OSCollection.h"

// Objects held by identity, each at most once, in insertion order. Members are retained.
class OSSet : public OSCollection
{
    KSIM_DECLARE_CLASS(OSSet)

    static OSSet *withCapacity(unsigned int capacity);
    // A new set with the members of `set`, in its order.
    static OSSet *withSet(const OSSet *set, unsigned int capacity = 0);

    virtual bool initWithCapacity(unsigned int capacity);

    // Adds the object unless it is a member already; true when it is a member afterwards.
    bool setObject(const OSObject *object);
    void removeObject(const OSObject *object);
    bool containsObject(const OSObject *object) const;
    void flushCollection();

    unsigned int getCount() const override;
    OSObject *iteratorObjectAt(unsigned int index) const override;

protected:
    void free() override;

private:
    struct Storage;
    Storage *m_storage = nullptr;
};
