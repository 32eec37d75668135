#pragma once

#include "OrvVelmoApplication.h"

#include <QtTest>

#include <unistd.h>

// Runs a QtTest class with the settings application's own application object, as the
// program does, under an id of its own so that it never meets a running program.
#define ORV_SETTINGS_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        OrvVelmoApplication app(                                                                   \
            QStringLiteral("Global\\Orvane Velmo Test ") + QString::number(getpid()), argc, argv); \
        gApplication = &app;                                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
