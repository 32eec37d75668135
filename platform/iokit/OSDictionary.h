#pragma once

#include "OSCollection.h"

class OSString;
class OSSymbol;

// Objects under string keys, in insertion order. Values are retained while stored.
// Iterating gives the keys (symbols).
class OSDictionary : public OSCollection
{
    KSIM_DECLARE_CLASS(OSDictionary)

    static OSDictionary *withCapacity(unsigned int capacity);
    // A shallow copy: the same values under the same keys.
    static OSDictionary *withDictionary(const OSDictionary *dictionary, unsigned int capacity = 0);

    virtual bool initWithCapacity(unsigned int capacity);

    bool setObject(const char *key, const OSObject *object);
    bool setObject(const OSString *key, const OSObject *object);
    OSObject *getObject(const char *key) const;
    OSObject *getObject(const OSString *key) const;
    void removeObject(const char *key);
    void flushCollection();

    unsigned int getCount() const override;
    OSObject *iteratorObjectAt(unsigned int index) const override;
    // The key and value at a position, for callers that walk the entries.
    const OSSymbol *keyAt(unsigned int index) const;
    OSObject *valueAt(unsigned int index) const;

    // Equal when both hold the same keys with equal values.
    bool isEqualTo(const OSObject *other) const override;

protected:
    void free() override;

private:
    struct Storage;
    Storage *m_storage = nullptr;
};
