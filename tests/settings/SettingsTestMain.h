#pragma once

#include "OrvVelmoApplication.h"

#include <QSize>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

// The screen that the offscreen platform gives the tests: ORV_TEST_SCREEN ("1366x768"), or a
// laptop's 1280 x 800 when it is not set, instead of the plugin's own 800 x 800. Built before
// the application: the platform reads it from a configuration file as the application starts.
// Under a real display (QT_QPA_PLATFORM other than "offscreen") the display's screens stay.
class TestScreen
{
public:
    TestScreen()
    {
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
            return;
        const QSize screen = size();
        if (!m_config.open())
            qFatal("cannot write the offscreen platform's configuration");
        m_config.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0,)"
                                      R"( "width": %1, "height": %2}]})")
                           .arg(screen.width())
                           .arg(screen.height())
                           .toUtf8());
        m_config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + m_config.fileName().toLocal8Bit());
    }

    // The screen asked for.
    static QSize size()
    {
        const QList<QByteArray> sides = qgetenv("ORV_TEST_SCREEN").split('x');
        if (sides.size() == 2 && sides.at(0).toInt() > 0 && sides.at(1).toInt() > 0)
            return QSize(sides.at(0).toInt(), sides.at(1).toInt());
        return QSize(1280, 800);
    }

private:
    QTemporaryFile m_config;
};

// Runs a QtTest class with the settings application's own application object, as the
// program does, under an id of its own so that it never meets a running program, on the
// screen of TestScreen.
#define ORV_SETTINGS_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestScreen screen;                                                                         \
        OrvVelmoApplication app(                                                                   \
            QStringLiteral("Global\\Orvane Velmo Test ") + QString::number(getpid()), argc, argv); \
        gApplication = &app;                                                                       \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
