#include "consolecapture.h"
#include "device/porterror.h"
#include "environmentoverride.h"
#include "fakeports.h"
#include "lookuplimit.h"
#include "wizard/buttonlayout.h"
#include "wizard/deviceportsearch.h"
#include "wizard/pagevariants.h"
#include "wizard/wizardflow.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

using namespace pemora;
using namespace Qt::StringLiterals;

namespace {

// One press of the next button: what it printed, and the port error that ended it.
struct Press {
    QStringList console;
    std::optional<PortError> error;
};

Press pressNext(WizardFlow &wizard) {
    ConsoleCapture capture;
    std::optional<PortError> error;
    try {
        wizard.handleNext();
    } catch (const PortError &caught) {
        error = caught;
    }
    return {capture.lines(), error};
}

QString continueLine(Step step) {
    return u"DEBUG: Continue button clicked. State:"_s + QString::number(stepIndex(step));
}

// Changes the state as earlier steps would have, and lets the refresh it asks for go by.
void set(WizardFlow &wizard, const std::function<void(WizardState &)> &changes) {
    wizard.update(changes);
    QCoreApplication::sendPostedEvents();
}

// A wizard whose next button does what the real one does.
std::unique_ptr<WizardFlow> wizardOn(Step step) {
    auto wizard = std::make_unique<WizardFlow>();
    set(*wizard, [step](WizardState &state) { state.currentStep = step; });
    return wizard;
}

bool canPress(ButtonRowElement::Kind kind, const WizardState &state) {
    return offersEnabledButton(kind, state);
}

// How long the wizard took, from the press that started a look-up, to reach the detection page.
class LookUpClock {
public:
    explicit LookUpClock(WizardFlow &wizard) {
        m_sincePress.start();
        QObject::connect(&wizard, &WizardFlow::changed, &m_context, [this, &wizard] {
            if (!m_waited && wizard.state().currentStep == Step::Detection)
                m_waited = m_sincePress.elapsed();
        });
    }

    qint64 waited() const { return m_waited.value_or(-1); }
    qint64 sincePress() const { return m_sincePress.elapsed(); }

private:
    QObject m_context;
    QElapsedTimer m_sincePress;
    std::optional<qint64> m_waited;
};

// Tells how long a look-up waited. On standard error: these tests capture standard output, where
// Qt Test's own messages go.
void reportWait(const char *format, qint64 milliseconds) {
    std::fprintf(stderr, "%s\n", qPrintable(QString::asprintf(format, milliseconds)));
}

// The look-up gives up after 5 s, or its shortened limit; this leaves room for a loaded machine.
constexpr int lookUpBound = 9000;

const QString lookingLine =
    u"DEBUG: No new port yet; looking for the device's port for up to 5 s"_s;

const QString noticeOpening = u"シリアルポートを確認できませんでした。"_s;

const QString earlierPort = u"/dev/earlier"_s;

} // namespace

class TestPortDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // First: once the library is loaded it stays for the whole process.
    void missingLibraryIsNamedOnThePage();
    void unusableLibraryIsNamedOnThePage();

    void init() { m_fake = std::make_unique<FakePorts>(); }
    void cleanup() {
        if (m_fake)
            QCOMPARE(m_fake->unreleased(), QString());
        m_fake.reset();
    }

    void detection_data();
    void detection();
    void identityOfTheFoundPort_data();
    void identityOfTheFoundPort();
    void listingFailure_data();
    void listingFailure();
    void probeFailureStopsTheScan();
    void portAppearingWhileLookingIsFound();
    void failurePageFindsThePortByItself_data();
    void failurePageFindsThePortByItself();
    void blinkingPortIsNeverTheDevice_data();
    void blinkingPortIsNeverTheDevice();
    void listingFailureEndsTheSearchOnce_data();
    void listingFailureEndsTheSearchOnce();

private:
    void startLookUp(WizardFlow &wizard, const QStringList &before, const QStringList &atThePress);
    void watchOnTheFailurePage(WizardFlow &wizard, const QStringList &before);
    void plugLater(int milliseconds, const QStringList &ports);
    qsizetype listings() const;

    std::unique_ptr<FakePorts> m_fake;
};

void TestPortDetection::detection_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("probed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("devicePort");

    QTest::newRow("one port added")
        << QStringList{"A"} << QStringList{"A", "B"} << QStringList{"B"} << true << u"B"_s;
    QTest::newRow("first port of the machine")
        << QStringList{} << QStringList{"X"} << QStringList{"X"} << true << u"X"_s;
    QTest::newRow("one vanished, two added: each probed, the last kept")
        << QStringList{"A", "B"} << QStringList{"B", "C", "D"} << QStringList{"C", "D"} << true
        << u"D"_s;
    QTest::newRow("new port listed first")
        << QStringList{"A"} << QStringList{"B", "A"} << QStringList{"B"} << true << u"B"_s;
    QTest::newRow("letter case alone makes a name new")
        << QStringList{"/dev/ttyACM0"} << QStringList{"/dev/ttyacm0", "/dev/ttyACM0"}
        << QStringList{"/dev/ttyacm0"} << true << u"/dev/ttyacm0"_s;
    QTest::newRow("a name listed twice passes the count without a new name")
        << QStringList{"A"} << QStringList{"A", "A"} << QStringList{} << true << earlierPort;
    QTest::newRow("same list") << QStringList{"A", "B"} << QStringList{"A", "B"} << QStringList{}
                               << false << earlierPort;
    QTest::newRow("two more") << QStringList{"A"} << QStringList{"A", "B", "C"} << QStringList{}
                              << false << earlierPort;
    QTest::newRow("fewer") << QStringList{"A", "B"} << QStringList{"A"} << QStringList{} << false
                           << earlierPort;
    QTest::newRow("none before or after")
        << QStringList{} << QStringList{} << QStringList{} << false << earlierPort;
}

// Steps 1 and 2 as the next button runs them, with the device plugged in between the presses.
void TestPortDetection::detection() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, probed);
    QFETCH(bool, found);
    QFETCH(QString, devicePort);

    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    set(*wizard, [&](WizardState &state) { state.devicePort = earlierPort; });

    m_fake->setPorts(before);
    const Press first = pressNext(*wizard);
    QVERIFY(!first.error);
    QCOMPARE(state.currentStep, Step::Connection);
    QCOMPARE(state.progressRatio, 0.3);
    QCOMPARE(state.portsBefore, before);

    m_fake->setPorts(after);
    const Press second = pressNext(*wizard);
    QVERIFY(!second.error);
    // Without a new port the press goes on looking, and the wizard waits on the connection page
    // with nothing to press; what the look-up then finds is told by the tests below.
    QCOMPARE(state.currentStep, found ? Step::Detection : Step::Connection);
    QCOMPARE(state.deviceSearch, found ? DeviceSearch::Idle : DeviceSearch::Looking);
    QCOMPARE(state.progressRatio, 0.4);
    QCOMPARE(state.portsBefore, before);
    QCOMPARE(state.portsAfter, after);
    QCOMPARE(m_fake->probedNames(), probed);
    QCOMPARE(state.devicePort, std::optional<QString>(devicePort));
    QCOMPARE(canPress(ButtonRowElement::Kind::Next, state), found);

    QCOMPARE(first.console, QStringList{continueLine(Step::Preparation)});
    QStringList expectedConsole{continueLine(Step::Connection)};
    if (found)
        expectedConsole << u"DEBUG: Find device "_s + devicePort
                        << u"DEBUG: Device port identity: not USB"_s;
    else
        expectedConsole << lookingLine;
    QCOMPARE(second.console, expectedConsole);
}

void TestPortDetection::identityOfTheFoundPort_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("identity");

    QTest::newRow("one port added")
        << QStringList{"/dev/ttyS0"} << QStringList{"/dev/ttyS0", "/dev/ttyACM0"}
        << u"USB, vendor id fe01, product id 0a01, manufacturer \"Example Devices\", product "
           "\"Demo Board\", serial number \"SN1\", description \"Demo Board\""_s;
    QTest::newRow("two added: the identity of the one kept")
        << QStringList{"/dev/ttyS0", "/dev/ttyS1"}
        << QStringList{"/dev/ttyS1", "/dev/ttyACM0", "/dev/ttyUSB0"}
        << u"USB, vendor id fe02, product id 0b02, manufacturer unknown, product \"USB Serial\", "
           "serial number unknown, description \"USB Serial\""_s;
}

// The found port's identity is kept for the write's report and printed below the port's name.
void TestPortDetection::identityOfTheFoundPort() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, identity);
    m_fake->setUsbIdentities(
        {"/dev/ttyACM0\tfe01\t0a01\tExample Devices\tDemo Board\tSN1\tDemo Board",
         "/dev/ttyUSB0\tfe02\t0b02\t\tUSB Serial\t\tUSB Serial"});
    const auto wizard = wizardOn(Step::Preparation);

    m_fake->setPorts(before);
    pressNext(*wizard);
    m_fake->setPorts(after);
    const Press detection = pressNext(*wizard);

    QVERIFY(!detection.error);
    QCOMPARE(portIdentityText(wizard->state().devicePortIdentity), identity);
    QCOMPARE(detection.console,
             (QStringList{continueLine(Step::Connection), u"DEBUG: Find device "_s + after.last(),
                          u"DEBUG: Device port identity: "_s + identity}));
}

// From the press on the connection page with the ports before, the ports at the press, and the
// changes made while the program runs (milliseconds after the press, the ports then).
void TestPortDetection::startLookUp(WizardFlow &wizard, const QStringList &before,
                                    const QStringList &atThePress) {
    m_fake->setPorts(before);
    QVERIFY(!pressNext(wizard).error);
    m_fake->setPorts(atThePress);
    wizard.handleNext();
}

void TestPortDetection::plugLater(int milliseconds, const QStringList &ports) {
    QTimer::singleShot(milliseconds, this, [this, ports] { m_fake->setPorts(ports); });
}

qsizetype TestPortDetection::listings() const {
    return m_fake->log().count("list");
}

// The port of a USB serial adapter appears a moment after the plug: pressing "次へ" at once still
// finds it, and meanwhile the press is not over.
void TestPortDetection::portAppearingWhileLookingIsFound() {
    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    set(*wizard, [&](WizardState &state) { state.devicePort = earlierPort; });
    ConsoleCapture console;
    const LookUpClock clock(*wizard);
    startLookUp(*wizard, {"A"}, {"A"});
    const qsizetype listingsAtThePress = listings();
    plugLater(1000, {"A", "B"});

    QCOMPARE(state.currentStep, Step::Connection);
    QCOMPARE(state.deviceSearch, DeviceSearch::Looking);
    QVERIFY(!canPress(ButtonRowElement::Kind::Next, state));
    QVERIFY(!canPress(ButtonRowElement::Kind::Back, state));
    wizard->handleBack();
    QCOMPARE(state.currentStep, Step::Connection);

    QTRY_COMPARE_WITH_TIMEOUT(state.currentStep, Step::Detection, lookUpBound);
    reportWait("The port appeared 1000 ms after the press; the look-up waited %lld ms",
               clock.waited());
    QVERIFY(clock.waited() >= 1000);
    QCOMPARE(state.deviceSearch, DeviceSearch::Idle);
    QCOMPARE(state.devicePort, std::optional<QString>(u"B"_s));
    QCOMPARE(state.portsAfter, (QStringList{"A", "B"}));
    QCOMPARE(m_fake->probedNames(), QStringList{"B"});
    QCOMPARE(detectionVariant(state.portsBefore, state.portsAfter), DetectionVariant::Success);
    QVERIFY(canPress(ButtonRowElement::Kind::Next, state));
    // At most one look per 250 ms, the first 250 ms after the press.
    QVERIFY2(listings() - listingsAtThePress <= clock.waited() / 250,
             qPrintable(QString::number(listings() - listingsAtThePress)));

    const QStringList printed = console.lines().filter(QRegularExpression(u"^DEBUG: "_s));
    QCOMPARE(printed.mid(0, 4),
             (QStringList{continueLine(Step::Connection), lookingLine, u"DEBUG: Find device B"_s,
                          u"DEBUG: Device port identity: not USB"_s}));
    QCOMPARE(printed.size(), 5);
    QVERIFY2(printed.at(4).startsWith(u"DEBUG: Looked for the device's port for "_s),
             qPrintable(printed.at(4)));
}

void TestPortDetection::failurePageFindsThePortByItself_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QList<QStringList>>("onTheFailurePage");
    QTest::addColumn<QString>("devicePort");
    // Whether the look-up lasts its real 5 s rather than the short limit: one row shows that the
    // wizard waits as long as the user is promised.
    QTest::addColumn<bool>("realLimit");

    // Each list of the failure page but the last is kept until the page has taken the ports it
    // misses for unplugged.
    QTest::newRow("plugged in late")
        << QStringList{"A"} << QList<QStringList>{{"A", "P"}} << u"P"_s << true;
    QTest::newRow("plugged in too early, then out and in again")
        << QStringList{"A", "P"} << QList<QStringList>{{"A"}, {"A", "P"}} << u"P"_s << false;
    QTest::newRow("plugged in too early as the only port, then out and in again")
        << QStringList{"P"} << QList<QStringList>{{}, {"P"}} << u"P"_s << false;
    QTest::newRow("plugged in too early, another port gone meanwhile")
        << QStringList{"A", "P"} << QList<QStringList>{{"P"}, {}, {"P"}} << u"P"_s << false;
}

// The press on the connection page with the ports before in both lists; once the look-up's limit
// has passed without a new port the detection page shows the failure, and keeps watching.
void TestPortDetection::watchOnTheFailurePage(WizardFlow &wizard, const QStringList &before) {
    const WizardState &state = wizard.state();
    const LookUpClock clock(wizard);
    const qint64 limit = wizard.devicePortSearch().lookingLimit().count();
    startLookUp(wizard, before, before);

    QTRY_COMPARE_WITH_TIMEOUT(state.currentStep, Step::Detection, lookUpBound);
    reportWait("No port came; the look-up gave up after %lld ms", clock.waited());
    QVERIFY2(clock.waited() >= limit, qPrintable(QString::number(limit)));
    QCOMPARE(detectionVariant(state.portsBefore, state.portsAfter), DetectionVariant::Failure);
    QCOMPARE(state.deviceSearch, DeviceSearch::Watching);
    QVERIFY(!state.nextEnabled);
    QVERIFY(canPress(ButtonRowElement::Kind::Back, state));
    QCOMPARE(m_fake->probedNames(), QStringList());
}

// A port that comes now, or one that is pulled out for good and plugged in again, turns the
// failure into the success.
void TestPortDetection::failurePageFindsThePortByItself() {
    QFETCH(QStringList, before);
    QFETCH(QList<QStringList>, onTheFailurePage);
    QFETCH(QString, devicePort);
    QFETCH(bool, realLimit);

    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    set(*wizard, [&](WizardState &state) { state.devicePort = earlierPort; });
    if (realLimit)
        QVERIFY(wizard->devicePortSearch().lookingLimit() == std::chrono::seconds(5));
    else
        test::shortenTheLookUp(wizard->devicePortSearch());
    ConsoleCapture console;
    watchOnTheFailurePage(*wizard, before);
    QCOMPARE(state.devicePort, std::optional<QString>(earlierPort));

    for (const QStringList &ports : onTheFailurePage.first(onTheFailurePage.size() - 1)) {
        QStringList stillThere = state.portsBefore;
        stillThere.removeIf([&ports](const QString &name) { return !ports.contains(name); });
        QElapsedTimer missing;
        missing.start();
        m_fake->setPorts(ports);
        QTRY_COMPARE(state.portsBefore, stillThere);
        // Counted from the first listing that missed the port, which comes after the change.
        QVERIFY2(missing.elapsed() >= 1000, qPrintable(QString::number(missing.elapsed())));
        QCOMPARE(state.deviceSearch, DeviceSearch::Watching);
    }
    QElapsedTimer sinceTheLastChange;
    sinceTheLastChange.start();
    m_fake->setPorts(onTheFailurePage.constLast());
    QTRY_COMPARE(state.deviceSearch, DeviceSearch::Idle);
    reportWait("The watch found the port within %lld ms of the last change",
               sinceTheLastChange.elapsed());
    QCOMPARE(state.currentStep, Step::Detection);
    QCOMPARE(detectionVariant(state.portsBefore, state.portsAfter), DetectionVariant::Success);
    QCOMPARE(state.devicePort, std::optional<QString>(devicePort));
    QCOMPARE(m_fake->probedNames(), QStringList{devicePort});
    QVERIFY(state.nextEnabled);
    QVERIFY(console.lines().contains(u"DEBUG: Find device "_s + devicePort));
}

void TestPortDetection::blinkingPortIsNeverTheDevice_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QByteArrayList>("blink");
    // How long the blink lasts; 0 for one listing.
    QTest::addColumn<int>("milliseconds");

    const QStringList serial{"/dev/ttyS0"};
    QTest::newRow("the only port, one listing empty") << serial << QByteArrayList{} << 0;
    QTest::newRow("the only port, one listing failed")
        << serial << QByteArrayList{"!list-error 0 No ports this time"} << 0;
    QTest::newRow("the only port, missing for 0.5 s") << serial << QByteArrayList{} << 500;
    QTest::newRow("an unrelated USB port missing for 0.7 s")
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB0"} << QByteArrayList{"/dev/ttyS0"} << 700;
}

// A listing can miss a port that is there: while the detection page watches, a port that is
// missing for less than a second is never taken for a device pulled out and plugged in again.
void TestPortDetection::blinkingPortIsNeverTheDevice() {
    QFETCH(QStringList, before);
    QFETCH(QByteArrayList, blink);
    QFETCH(int, milliseconds);

    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    test::shortenTheLookUp(wizard->devicePortSearch());
    watchOnTheFailurePage(*wizard, before);
    ConsoleCapture console;

    // A failed listing logs only the error message it asked for.
    const qsizetype calls = m_fake->log().size();
    m_fake->setLines(blink);
    if (milliseconds == 0) {
        QTRY_VERIFY(m_fake->log().size() > calls);
        m_fake->setPorts(before);
    } else {
        bool back = false;
        QTimer::singleShot(milliseconds, this, [&] {
            m_fake->setPorts(before);
            back = true;
        });
        QTRY_VERIFY(back);
    }
    // Long enough after the blink for the page to have taken the port for unplugged, and then for
    // new, had it counted the blink.
    QVERIFY(
        !QTest::qWaitFor([&state] { return state.deviceSearch != DeviceSearch::Watching; }, 1500));

    QCOMPARE(state.portsBefore, before);
    QCOMPARE(state.devicePort, std::nullopt);
    QCOMPARE(m_fake->probedNames(), QStringList());
    QVERIFY(!state.nextEnabled);
    QVERIFY2(console.lines().filter(u"DEBUG: "_s).isEmpty(), qPrintable(console.text()));
}

void TestPortDetection::listingFailureEndsTheSearchOnce_data() {
    QTest::addColumn<Step>("page");
    QTest::newRow("while looking") << Step::Connection;
    QTest::newRow("while watching") << Step::Detection;
}

// A library that fails would fail at every look: the page says why once, and the search ends.
void TestPortDetection::listingFailureEndsTheSearchOnce() {
    QFETCH(Step, page);

    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    if (page == Step::Detection)
        test::shortenTheLookUp(wizard->devicePortSearch());
    startLookUp(*wizard, {"A"}, {"A"});
    QTRY_COMPARE_WITH_TIMEOUT(state.currentStep, page, lookUpBound);
    ConsoleCapture errors(ConsoleCapture::Stream::Error);

    m_fake->setLines({"A", "!list-error 5 Input/output error"});
    QTRY_COMPARE(state.deviceSearch, DeviceSearch::Idle);
    QCOMPARE(state.currentStep, page);
    QCOMPARE(state.portNotice,
             noticeOpening + u"ポートの一覧を取得できません（Input/output error）。"_s);
    QVERIFY(canPress(ButtonRowElement::Kind::Back, state));
    QCOMPARE(canPress(ButtonRowElement::Kind::Next, state), page == Step::Connection);
    // Two looks' time and more: no second failure.
    QVERIFY(!QTest::qWaitFor([this] { return m_fake->log().count("message") > 1; }, 1200));
    QCOMPARE(m_fake->log().count("message"), 1);
    QCOMPARE(errors.lines(),
             QStringList{u"Unhandled error: Serial port error 5: Input/output error"_s});
}

void TestPortDetection::missingLibraryIsNamedOnThePage() {
    QProcessEnvironment nowhere;
    nowhere.insert(u"LIBSERIALPORT_PATH"_s, u"/nonexistent/libserialport.so.0"_s);
    const pemora::test::EnvironmentOverride missing(nowhere);
    const auto wizard = wizardOn(Step::Preparation);

    ConsoleCapture errors(ConsoleCapture::Stream::Error);
    QVERIFY_THROWS_EXCEPTION(std::exception, wizard->handleNext());

    QCOMPARE(wizard->state().currentStep, Step::Preparation);
    QVERIFY(wizard->state().nextEnabled);
    QCOMPARE(wizard->state().portNotice,
             noticeOpening + u"libserialport が見つかりません（libserialport0 パッケージをインスト"
                             u"ールしてください）。"_s);
}

// A file that is there but cannot be used is no reason to install the package: the page passes on
// what the loader said.
void TestPortDetection::unusableLibraryIsNamedOnThePage() {
    const QString notALibrary = QFINDTESTDATA("tst_portdetection.cpp");
    QProcessEnvironment elsewhere;
    elsewhere.insert(u"LIBSERIALPORT_PATH"_s, notALibrary);
    const pemora::test::EnvironmentOverride unusable(elsewhere);
    const auto wizard = wizardOn(Step::Preparation);

    ConsoleCapture errors(ConsoleCapture::Stream::Error);
    QVERIFY_THROWS_EXCEPTION(std::exception, wizard->handleNext());

    QCOMPARE(wizard->state().currentStep, Step::Preparation);
    const QString opening = noticeOpening + u"libserialport を読み込めません（"_s;
    QVERIFY2(wizard->state().portNotice.startsWith(opening + notALibrary + u':'),
             qPrintable(wizard->state().portNotice));
    QVERIFY(wizard->state().portNotice.endsWith(u"）。"_s));
    QVERIFY(!wizard->state().portNotice.contains(u"libserialport0"_s));
}

void TestPortDetection::listingFailure_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<double>("progressRatio");

    QTest::newRow("preparation") << Step::Preparation << 0.3;
    QTest::newRow("connection") << Step::Connection << 0.4;
}

// A failed listing ends the press: the ring has moved, the lists keep their snapshots, nothing is
// compared, and the wizard stays with the page saying why; the next press lists again and the
// notice goes.
void TestPortDetection::listingFailure() {
    QFETCH(Step, step);
    QFETCH(double, progressRatio);

    const auto wizard = wizardOn(step);
    const WizardState &state = wizard->state();
    set(*wizard, [&](WizardState &state) {
        state.progressRatio = 0.2;
        state.portsBefore = QStringList{"A"};
        state.portsAfter = QStringList{"A", "stale"};
        state.devicePort = earlierPort;
    });
    QSignalSpy refreshes(wizard.get(), &WizardFlow::changed);

    m_fake->setLines({"A", "B", "!list-error 13 Permission denied"});
    const Press failed = pressNext(*wizard);
    QVERIFY(failed.error);
    QCOMPARE(failed.error->code(), 13);
    QCOMPARE(failed.error->libraryMessage(), u"Permission denied"_s);
    QCOMPARE(failed.console, QStringList{continueLine(step)});
    QCOMPARE(state.currentStep, step);
    QCOMPARE(state.progressRatio, progressRatio);
    QCOMPARE(state.portsBefore, QStringList{"A"});
    QCOMPARE(state.portsAfter, (QStringList{"A", "stale"}));
    QCOMPARE(state.devicePort, std::optional<QString>(earlierPort));
    QVERIFY(state.nextEnabled);
    QCOMPARE(m_fake->probedNames(), QStringList());
    QCOMPARE(state.portNotice,
             noticeOpening + u"ポートの一覧を取得できません（Permission denied）。"_s);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(refreshes.count(), 1);

    m_fake->setPorts({"A", "B"});
    QVERIFY(!pressNext(*wizard).error);
    QCOMPARE(state.currentStep, stepAfter(step));
    QCOMPARE(state.portNotice, QString());
}

// The failing name stays as the device's port; the names after it are not looked at, and the
// snapshot already reached the screen.
void TestPortDetection::probeFailureStopsTheScan() {
    const auto wizard = wizardOn(Step::Preparation);
    const WizardState &state = wizard->state();
    m_fake->setPorts({"A"});
    QVERIFY(!pressNext(*wizard).error);
    QCoreApplication::sendPostedEvents();
    QSignalSpy refreshes(wizard.get(), &WizardFlow::changed);

    m_fake->setLines({"B", "C", "!probe-error B 16 Device or resource busy"});
    const Press failed = pressNext(*wizard);
    QVERIFY(failed.error);
    QCOMPARE(failed.error->code(), 16);
    QCOMPARE(failed.console, QStringList{continueLine(Step::Connection)});
    QCOMPARE(state.currentStep, Step::Connection);
    QCOMPARE(state.devicePort, std::optional<QString>(u"B"_s));
    QCOMPARE(state.portsAfter, (QStringList{"B", "C"}));
    QCOMPARE(state.progressRatio, 0.4);
    QVERIFY(state.nextEnabled);
    QCOMPARE(m_fake->probedNames(), QStringList());
    QCOMPARE(state.portNotice,
             noticeOpening + u"ポート B を調べられません（Device or resource busy）。"_s);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(refreshes.count(), 1);

    // Back takes the notice away with the rest.
    wizard->handleBack();
    QCOMPARE(state.portNotice, QString());
}

QTEST_MAIN(TestPortDetection)
#include "tst_portdetection.moc"
