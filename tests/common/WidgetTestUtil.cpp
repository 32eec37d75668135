/*
 * Registers the catcher as the URL handler for its scheme while it exists, and unregisters it on
 * destruction.
 */
#include "WidgetTestUtil.h"

#include <QDesktopServices>

DesktopCatcher::DesktopCatcher(const QString &scheme) : m_scheme(scheme)
{
    QDesktopServices::setUrlHandler(m_scheme, this, "openUrl");
}

DesktopCatcher::~DesktopCatcher()
{
    QDesktopServices::unsetUrlHandler(m_scheme);
}
