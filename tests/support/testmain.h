#pragma once

#include "store/apperror.h"
#include "ui/application.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Like QTEST_MAIN, with the program's own application object. Errors escaping a test
// are printed with their whole text (for the database, the whole Firebird status).
#define HUIJIAN_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char **argv)                                                    \
    {                                                                                  \
        /* What the windows remember stays with this run. */                           \
        QTemporaryDir config;                                                          \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));                  \
        Application app(argc, argv);                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                       \
        TestObject tc;                                                                 \
        try {                                                                          \
            return QTest::qExec(&tc, argc, argv);                                      \
        } catch (const std::exception &error) {                                        \
            qCritical("uncaught error: %s", error.what());                              \
            return 1;                                                                  \
        }                                                                              \
    }

// Runs a statement of a test, printing the whole error text when it throws.
#define CHECK_NO_THROW(expression)                                                     \
    do {                                                                               \
        try {                                                                          \
            expression;                                                                \
        } catch (const std::exception &error) {                                        \
            QFAIL(qPrintable(QStringLiteral("%1 threw: %2")                            \
                                 .arg(QStringLiteral(#expression),                     \
                                      QString::fromUtf8(error.what()))));              \
        }                                                                              \
    } while (false)
