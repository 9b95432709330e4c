/*
 * Plays the user's part in the wizard: waits for a page's title, clicks its button, and changes
 * the fake port list when a cable would go in or out. Qt Test's checks return only from the
 * function they stand in, so after a failed press or plugIn a run still goes on to its next check.
 * The device is found as a port absent from the earlier listing, so the order of plugging and
 * pressing decides the outcome.
 */
#include "wizarddriver.h"

#include "fakeports.h"
#include "lookuplimit.h"
#include "simdevice.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedLayout>
#include <QTest>

using namespace pemora;

WizardDriver::WizardDriver(QWidget &window, FakePorts &ports)
    : m_window(window), m_ports(ports), m_wizard(window.findChild<WizardView *>()),
      m_click([](QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }) {}

WizardFlow &WizardDriver::flow() const {
    return m_wizard->flow();
}

const WizardState &WizardDriver::state() const {
    return m_wizard->flow().state();
}

QAbstractButton *WizardDriver::button(const char *name) const {
    return m_window.findChild<QAbstractButton *>(QLatin1String(name));
}

QString WizardDriver::shownTitle() const {
    // Searched from the current page down, so that a hidden page's title is not taken for the
    // shown one.
    QWidget *page = m_wizard->findChild<QStackedLayout *>()->currentWidget();
    return page->findChild<QLabel *>("headerTitle")->text();
}

void WizardDriver::press(const char *name) const {
    QAbstractButton *target = button(name);
    // A click right after the page changed would count as the second of a double click.
    QTRY_VERIFY(target->isVisible() && target->isEnabled() && !target->size().isEmpty() &&
                !m_wizard->settling());
    m_click(target);
}

void WizardDriver::plugIn(sim::SimDevice &device) const {
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    plugIn(device.portPath(), device.avrdudeEnvironment());
}

void WizardDriver::plugIn(const QString &port,
                          const QProcessEnvironment &avrdudeEnvironment) const {
    // A name that avrdudeEnvironment lacks is exported empty, which overwrites the value of an
    // earlier device.
    for (const QString &name :
         {QStringLiteral("LD_PRELOAD"), QStringLiteral("PTYSHIM_UNPLUG_MARKER")})
        qputenv(name.toUtf8().constData(), avrdudeEnvironment.value(name).toUtf8());
    // /dev/ttyS0 is in the listings before and after, so only port is new.
    m_ports.setPorts({QStringLiteral("/dev/ttyS0"), port});
}

void WizardDriver::runToTheDetectedPort(const QString &port,
                                        const QProcessEnvironment &avrdudeEnvironment) const {
    m_ports.setPorts({QStringLiteral("/dev/ttyS0")});
    QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("準備"));
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
    plugIn(port, avrdudeEnvironment);
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
}

void WizardDriver::runToTheDetectedDevice(sim::SimDevice &device, Plug plug) const {
    m_ports.setPorts({QStringLiteral("/dev/ttyS0")});
    QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    if (plug == Plug::TooEarly)
        plugIn(device);
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("準備"));
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
    if (plug == Plug::WhenAsked)
        plugIn(device);
    else
        test::shortenTheLookUp(flow().devicePortSearch());
    press("nextButton");
    if (plug == Plug::TooEarly) {
        QElapsedTimer clock;
        clock.start();
        // The rest is room for a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(shownTitle(), QStringLiteral("検出失敗"), 9000);
        qDebug("The device's port was there before: the look-up gave up after %lld ms",
               clock.elapsed());
        m_ports.setPorts({QStringLiteral("/dev/ttyS0")});
        // The port may return only once the wizard has noted it gone; put back sooner, it would
        // still count as there before.
        QTRY_COMPARE(state().portsBefore, QStringList{QStringLiteral("/dev/ttyS0")});
        // Only the listing changes: the device has been running, and its environment exported,
        // since the early plugIn.
        m_ports.setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
        clock.restart();
        QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
        qDebug("Plugged in again: the detection page found the port after %lld ms",
               clock.elapsed());
        return;
    }
    QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
}
