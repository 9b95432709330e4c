#include "device/serialports.h"

#include <QTest>

using namespace pemora;

// The machine's own libserialport, found under its standard name. The machine may have no
// serial ports at all; listing and probing must still succeed.
class TestSystemSerialPort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qunsetenv("LIBSERIALPORT_PATH"); }

    void listsAndProbesThePortsOfTheMachine() {
        const QStringList names = listPortNames();
        qInfo() << "ports:" << names;
        for (const QString &name : names)
            probePort(name);
    }
};

QTEST_MAIN(TestSystemSerialPort)
#include "tst_systemserialport.moc"
