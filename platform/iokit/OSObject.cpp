/*
 * Keeps a registry of meta-classes, counts live instances per class and manages retain counts.
 * Each meta-class constructor pushes itself onto a global list, which name lookups walk. A class's
 * operator new goes to allocInstance, which can refuse and counts each success, and operator
 * delete undoes the count. release() calls free() on the last reference, and free() deletes the
 * object.
 */
#include "OSObject.h"

#include "SimRuntime.h"

#include <cstdlib>
#include <cstring>

namespace {
// Every meta-class, linked at static initialisation (single-threaded) and read-only after.
const OSMetaClass *gAllMetaClasses = nullptr;
} // namespace

OSMetaClass::OSMetaClass(const char *className, const OSMetaClass *superClass, AllocFunction alloc)
    : m_className(className), m_superClass(superClass), m_alloc(alloc), m_next(gAllMetaClasses),
      m_instances(0)
{
    // Prepending means name lookups find the most recently constructed meta-class first, so with
    // duplicate names the later one wins.
    gAllMetaClasses = this;
}

bool OSMetaClass::isSubclassOf(const char *className) const
{
    if (!className)
        return false;
    // Walks from this class up through its super classes, so a name matches the class itself or
    // any ancestor; OSObject ends the walk with its null super class.
    for (const OSMetaClass *meta = this; meta; meta = meta->m_superClass) {
        if (std::strcmp(meta->m_className, className) == 0)
            return true;
    }
    return false;
}

OSObject *OSMetaClass::alloc() const
{
    return m_alloc ? m_alloc() : nullptr;
}

unsigned int OSMetaClass::getInstanceCount() const
{
    return static_cast<unsigned int>(__atomic_load_n(&m_instances, __ATOMIC_ACQUIRE));
}

const OSMetaClass *OSMetaClass::getMetaClassWithName(const char *className)
{
    if (!className)
        return nullptr;
    for (const OSMetaClass *meta = gAllMetaClasses; meta; meta = meta->m_next) {
        if (std::strcmp(meta->m_className, className) == 0)
            return meta;
    }
    return nullptr;
}

OSObject *OSMetaClass::allocClassWithName(const char *className)
{
    const OSMetaClass *meta = getMetaClassWithName(className);
    return meta ? meta->alloc() : nullptr;
}

// The root class has no super class.
const OSMetaClass OSObject::gMetaClass("OSObject", nullptr, &OSObject::metaAlloc);

OSObject *OSObject::metaAlloc()
{
    return new OSObject;
}

const OSMetaClass *OSObject::getMetaClass() const
{
    return &gMetaClass;
}

// Because this operator is noexcept, a null result makes `new OSObject` give null without running
// the constructor, which is how callers see allocation failure.
void *OSObject::operator new(size_t size) noexcept
{
    return allocInstance(&gMetaClass, size);
}

void OSObject::operator delete(void *address, size_t size)
{
    freeInstance(&gMetaClass, address, size);
}

void *OSObject::allocInstance(const OSMetaClass *metaClass, size_t size)
{
    // Refused allocations are not counted; calloc hands back zeroed memory.
    if (iokitsim::detail::shouldFailAllocation(metaClass->getClassName()))
        return nullptr;
    void *address = std::calloc(1, size);
    if (address)
        __atomic_add_fetch(&metaClass->m_instances, 1, __ATOMIC_RELEASE);
    return address;
}

void OSObject::freeInstance(const OSMetaClass *metaClass, void *address, size_t)
{
    if (!address)
        return;
    __atomic_sub_fetch(&metaClass->m_instances, 1, __ATOMIC_RELEASE);
    std::free(address);
}

OSObject::OSObject() : m_retainCount(1) {}

OSObject::~OSObject() {}

bool OSObject::init()
{
    return true;
}

void OSObject::retain() const
{
    __atomic_add_fetch(&m_retainCount, 1, __ATOMIC_RELAXED);
}

void OSObject::release() const
{
    // Acquire-release ordering makes earlier writes by other holders visible before free() runs;
    // only the call that brings the count to zero frees.
    const int left = __atomic_sub_fetch(&m_retainCount, 1, __ATOMIC_ACQ_REL);
    if (left == 0)
        const_cast<OSObject *>(this)->free();
}

int OSObject::getRetainCount() const
{
    return __atomic_load_n(&m_retainCount, __ATOMIC_RELAXED);
}

bool OSObject::isEqualTo(const OSObject *other) const
{
    return this == other;
}

OSObject *OSObject::metaCast(const char *className) const
{
    return getMetaClass()->isSubclassOf(className) ? const_cast<OSObject *>(this) : nullptr;
}

OSObject *OSObject::metaCast(const OSMetaClass *metaClass) const
{
    return getMetaClass()->isSubclassOf(metaClass) ? const_cast<OSObject *>(this) : nullptr;
}

void OSObject::free()
{
    delete this;
}
