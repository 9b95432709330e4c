#include "device/portwatch.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace pemora;

// A plain file stands in for the port's device file: the watch looks at its existence only.
class TestPortWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        m_port = m_dir.filePath(QStringLiteral("ttyACM0"));
        QFile file(m_port);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    void portThatGoesIsReportedOnce() {
        PortWatch watch(m_port);
        QSignalSpy gone(&watch, &PortWatch::gone);
        QVERIFY(!watch.vanished());

        QVERIFY(QFile::remove(m_port));
        QVERIFY(watch.vanished());
        QVERIFY(gone.wait(5000));
        QCOMPARE(gone.size(), 1);
        // Once is enough; a port that comes back later changes nothing.
        QFile again(m_port);
        QVERIFY(again.open(QIODevice::WriteOnly));
        QVERIFY(!watch.vanished());
        QVERIFY(!gone.wait(int(PortWatch::goneBound.count() * 2)));
    }

    // A port missing from the start was never there to lose: what to say about it is avrdude's.
    void portMissingFromTheStartIsNotWatched() {
        QVERIFY(QFile::remove(m_port));
        PortWatch watch(m_port);
        QSignalSpy gone(&watch, &PortWatch::gone);
        QVERIFY(!watch.vanished());
        QVERIFY(!gone.wait(int(PortWatch::goneBound.count() * 2)));
    }

private:
    QTemporaryDir m_dir;
    QString m_port;
};

QTEST_MAIN(TestPortWatch)
#include "tst_portwatch.moc"
