#pragma once

#include <QByteArray>
#include <QTest>

// Skips a test that needs what this machine lacks (root, a program), saying why. Where
// PEMORA_TESTS_MUST_RUN=1 (CI), the machine is meant to have it all, so the same test fails
// instead of passing unseen.
#define PEMORA_SKIP_UNLESS_REQUIRED(reason)                                                        \
    do {                                                                                           \
        const QByteArray pemoraSkipReason = QByteArray(reason);                                    \
        if (qgetenv("PEMORA_TESTS_MUST_RUN") == "1")                                               \
            QFAIL(("PEMORA_TESTS_MUST_RUN=1, but " + pemoraSkipReason).constData());               \
        QSKIP(pemoraSkipReason.constData());                                                       \
    } while (false)
