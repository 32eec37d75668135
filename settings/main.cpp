// The settings application.
#include "OrvConstants.h"
#include "OrvVelmoApplication.h"
#include "TerminationSignalWatcher.h"

int main(int argc, char **argv)
{
    // The embedded resources register themselves when the program is loaded.
    OrvVelmoApplication app(APPLICATION_MUTEX_NAME, argc, argv);
    gApplication = &app;
    TerminationSignalWatcher signalWatcher;

    QCoreApplication::setOrganizationName(ORGANIZATION_NAME);
    QCoreApplication::setApplicationName(APPLICATION_NAME);
    QCoreApplication::setApplicationVersion(APPLICATION_VERSION);

    if (!app.init(argc, argv))
        return -1;

    (void)app.exec();
    return app.exitCode();
}
