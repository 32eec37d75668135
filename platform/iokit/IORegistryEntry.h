#pragma once

#include "OSObject.h"

class OSDictionary;

// A registry entry: a name, a location and a property table. Properties may be read and set
// from any thread; getProperty() gives the stored object without a reference, so callers use
// it only on entries whose properties do not change under them (copyProperty() otherwise).
class IORegistryEntry : public OSObject
{
    KSIM_DECLARE_CLASS(IORegistryEntry)

    // Takes the dictionary's entries as the first properties (the dictionary is not kept).
    virtual bool init(OSDictionary *dictionary = nullptr);

    OSObject *getProperty(const char *key) const;
    OSObject *copyProperty(const char *key) const;
    bool setProperty(const char *key, const OSObject *object);
    bool setProperty(const char *key, const char *text);
    bool setProperty(const char *key, bool value);
    bool setProperty(const char *key, unsigned long long value, unsigned int numberOfBits);
    bool setProperty(const char *key, const void *bytes, unsigned int length);

    // Properties set from outside (user space); the default refuses them.
    virtual IOReturn setProperties(OSObject *properties);

    // The name given with setName(), else the class name.
    virtual const char *getName() const;
    virtual void setName(const char *name);
    // True when a name was given with setName().
    bool hasName() const;
    // The location given with setLocation(), else null.
    const char *getLocation() const;
    void setLocation(const char *location);

protected:
    void free() override;

private:
    struct Private;
    Private *m_private = nullptr;
};
