// An accessibility bus gone wrong, for the quit beside it: provides org.a11y.Bus on the session
// bus, whose GetAddress names a socket (the first argument) that answers the first step of a
// connection (AUTH) and then nothing. Runs until it is ended; a process of its own, so that
// nothing of it can hold the test up.
#include "desktop/FakeAccessibilityBus.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: silent_accessibility_bus SOCKET\n");
        return 2;
    }
    SilentAfterAuthServer hung(argv[1]);
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ProvidedAccessibilityBus provided(session ? session : "", QStringLiteral("unix:path=") +
                                                                  QString::fromLocal8Bit(argv[1]));
    if (!hung.Listening() || !provided.Provided()) {
        std::fprintf(stderr, "the accessibility bus could not be provided\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
