#pragma once

// Reference-counted objects with two-phase construction and class names.
//
// An object is made with `new Class` (which may give null), initialised with one of its init
// operations (the caller releases it when init fails), shared with retain() and release(), and
// destroyed through free() when its last reference goes. Every class has a meta-class that
// knows its name and its super class, so that code can test an object by class name
// (metaCast) and the matching engine can create drivers by name.

#include "IOKitTypes.h"

class OSObject;

class OSMetaClass
{
public:
    typedef OSObject *(*AllocFunction)();

    OSMetaClass(const char *className, const OSMetaClass *superClass, AllocFunction alloc);

    const char *getClassName() const { return m_className; }
    const OSMetaClass *getSuperClass() const { return m_superClass; }
    // True when this class is `other` or derives from it.
    bool isSubclassOf(const OSMetaClass *other) const
    {
        for (const OSMetaClass *meta = this; meta; meta = meta->m_superClass) {
            if (meta == other)
                return true;
        }
        return false;
    }
    bool isSubclassOf(const char *className) const;
    // A new, uninitialised instance, or null.
    OSObject *alloc() const;
    // Live instances of exactly this class.
    unsigned int getInstanceCount() const;

    static const OSMetaClass *getMetaClassWithName(const char *className);
    static OSObject *allocClassWithName(const char *className);

private:
    const char *m_className;
    const OSMetaClass *m_superClass;
    AllocFunction m_alloc;
    const OSMetaClass *m_next;
    mutable int m_instances;

    friend class OSObject;
};

class OSObject
{
public:
    static const OSMetaClass gMetaClass;
    virtual const OSMetaClass *getMetaClass() const;

    virtual bool init();
    virtual void retain() const;
    virtual void release() const;
    int getRetainCount() const;

    // Identity unless a class says otherwise.
    virtual bool isEqualTo(const OSObject *other) const;

    // This object when it is an instance of the named class or of a class derived from it.
    OSObject *metaCast(const char *className) const;
    OSObject *metaCast(const OSMetaClass *metaClass) const;

    static void *operator new(size_t size) noexcept;
    static void operator delete(void *address, size_t size);

    // Allocation and deallocation on behalf of a class (used by the class macros).
    static void *allocInstance(const OSMetaClass *metaClass, size_t size);
    static void freeInstance(const OSMetaClass *metaClass, void *address, size_t size);

    OSObject();

protected:
    virtual ~OSObject();
    // Called when the last reference goes; subclasses release what they hold, then call
    // their super class's free().
    virtual void free();

private:
    static OSObject *metaAlloc();
    mutable int m_retainCount;

    OSObject(const OSObject &) = delete;
    OSObject &operator=(const OSObject &) = delete;
};

// The cast by class: the object as T when it is a T, otherwise null.
template <class T> inline T *ioCast(const OSObject *object)
{
    return (object && object->getMetaClass()->isSubclassOf(&T::gMetaClass))
               ? static_cast<T *>(const_cast<OSObject *>(object))
               : nullptr;
}

// Declares the meta-class, the allocation operators and the default constructor and
// destructor of a class. Put it first in the class body.
#define KSIM_DECLARE_CLASS(className)                                                              \
public:                                                                                            \
    static const OSMetaClass gMetaClass;                                                           \
    const OSMetaClass *getMetaClass() const override;                                              \
    static void *operator new(size_t size) noexcept;                                               \
    static void operator delete(void *address, size_t size);                                       \
    className();                                                                                   \
                                                                                                   \
protected:                                                                                         \
    ~className() override;                                                                         \
                                                                                                   \
private:                                                                                           \
    static OSObject *metaAlloc();                                                                  \
                                                                                                   \
public:

// Defines what KSIM_DECLARE_CLASS declared, in the class's source file.
#define KSIM_DEFINE_CLASS(className, superClassName)                                               \
    const OSMetaClass className::gMetaClass(#className, &superClassName::gMetaClass,               \
                                            &className::metaAlloc);                                \
    const OSMetaClass *className::getMetaClass() const                                             \
    {                                                                                              \
        return &gMetaClass;                                                                        \
    }                                                                                              \
    void *className::operator new(size_t size) noexcept                                            \
    {                                                                                              \
        return OSObject::allocInstance(&gMetaClass, size);                                         \
    }                                                                                              \
    void className::operator delete(void *address, size_t size)                                    \
    {                                                                                              \
        OSObject::freeInstance(&gMetaClass, address, size);                                        \
    }                                                                                              \
    OSObject *className::metaAlloc()                                                               \
    {                                                                                              \
        return new className;                                                                      \
    }                                                                                              \
    className::className() {}                                                                      \
    className::~className() {}
