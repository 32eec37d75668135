/*
 * Builds the application object and the instance lock from the same id.
 */
#include "SingleApplication.h"

SingleApplication::SingleApplication(const QString &id, int &argc, char **argv)
    : QApplication(argc, argv), m_id(id), m_lock(id)
{
}

SingleApplication::~SingleApplication() = default;
