#include "wizarddriver.h"

#include "fakeports.h"
#include "simdevice.h"
#include "wizard/pages/wizardview.h"
#include "wizard/wizardflow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>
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
    QWidget *page = m_wizard->findChild<QStackedWidget *>()->currentWidget();
    return page->findChild<QLabel *>("headerTitle")->text();
}

void WizardDriver::press(const char *name) const {
    QAbstractButton *target = button(name);
    // A click right after the page changed would count as the second of a double click.
    QTRY_VERIFY(target->isVisible() && target->isEnabled() && !target->size().isEmpty() &&
                !m_wizard->settling());
    m_click(target);
}

void WizardDriver::runToTheDetectedDevice(sim::SimDevice &device) const {
    m_ports.setPorts({QStringLiteral("/dev/ttyS0")});
    QTRY_COMPARE(shownTitle(), QStringLiteral("はじめに"));
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("準備"));
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("接続"));
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    const QProcessEnvironment environment = device.avrdudeEnvironment();
    for (const QString &name :
         {QStringLiteral("LD_PRELOAD"), QStringLiteral("PTYSHIM_UNPLUG_MARKER")})
        qputenv(name.toUtf8().constData(), environment.value(name).toUtf8());
    m_ports.setPorts({QStringLiteral("/dev/ttyS0"), device.portPath()});
    press("nextButton");
    QTRY_COMPARE(shownTitle(), QStringLiteral("検出成功"));
}
