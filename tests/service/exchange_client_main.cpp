// orv-test-exchange PATH REQUEST WAIT-MS: one request through the applications' client, in a
// process of its own so that a test can stop it while the service writes the reply. Prints
// the outcome's number and the size of what arrived.
#include "LocalExchange.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: orv-test-exchange PATH REQUEST WAIT-MS\n");
        return 2;
    }
    const LocalExchange::Result result = LocalExchange::run(
        QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]), std::atoi(argv[3]));
    std::printf("%d %lld\n", static_cast<int>(result.outcome),
                static_cast<long long>(result.reply.size()));
    return 0;
}
