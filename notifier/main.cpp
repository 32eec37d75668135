#include "OrvConstants.h"
#include "OrvNotifierApplication.h"

int main(int argc, char **argv)
{
    // The embedded resources (picture, translations) register themselves at load time.
    OrvNotifierApplication app(NOTIFIER_MUTEX_NAME, argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QCoreApplication::setOrganizationName(ORGANIZATION_NAME);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setApplicationVersion(APPLICATION_VERSION);

    if (!app.init())
        return -1;
    app.exec();
    return app.exitCode();
}
