/*
 * By default a collection is empty, so iterators find it exhausted at once.
 */
#include "OSCollection.h"

KSIM_DEFINE_CLASS(OSCollection, OSObject)

unsigned int OSCollection::getCount() const
{
    return 0;
}

OSObject *OSCollection::iteratorObjectAt(unsigned int) const
{
    return nullptr;
}
