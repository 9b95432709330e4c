#include "wizard/portabsence.h"

#include <QTest>

using namespace pemora;
using namespace std::chrono_literals;

namespace {

// A listing at a moment of the watch, in milliseconds from its start.
struct Listing {
    int at = 0;
    QStringList listed;
};

} // namespace

Q_DECLARE_METATYPE(Listing)

// When a port of the first snapshot counts as unplugged, on a clock of the test's own: only after
// every listing for a second has missed it, so that a port that blinks is never taken for one that
// was pulled out and plugged in again.
class TestPortAbsence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unplugged_data() {
        QTest::addColumn<QStringList>("watched");
        QTest::addColumn<QList<Listing>>("listings");
        // Each port taken for unplugged, with the moment it was: "name@ms".
        QTest::addColumn<QStringList>("unplugged");

        const QStringList both{"S0", "P"};
        // Listings every 250 ms from 0 to 3000 ms: the ports of present from..to (inclusive),
        // both ports at every other one.
        const auto listings = [&both](int from, int to, const QStringList &present) {
            QList<Listing> all;
            for (int at = 0; at <= 3000; at += 250)
                all.append({at, at >= from && at <= to ? present : both});
            return all;
        };

        QTest::newRow("one listing comes back empty")
            << both << listings(1000, 1000, {}) << QStringList();
        QTest::newRow("one listing misses a port")
            << both << listings(1000, 1000, {"S0"}) << QStringList();
        QTest::newRow("missing for 0.5 s") << both << listings(1000, 1500, {"S0"}) << QStringList();
        QTest::newRow("missing for 0.9 s")
            << both << QList<Listing>{{0, both},     {100, {"S0"}}, {350, {"S0"}}, {600, {"S0"}},
                                      {850, {"S0"}}, {999, {"S0"}}, {1000, both},  {2000, both}}
            << QStringList();
        QTest::newRow("missing for exactly 1 s")
            << both << QList<Listing>{{0, both}, {100, {"S0"}}, {1100, {"S0"}}, {1350, both}}
            << QStringList{"P@1100"};
        QTest::newRow("missing for 2 s, then back")
            << both << listings(500, 2500, {"S0"}) << QStringList{"P@1500"};
        QTest::newRow("empty listings for 2 s: every port counts")
            << both << listings(500, 2500, {}) << QStringList{"S0@1500", "P@1500"};
        QTest::newRow("the only port, missing for 2 s")
            << QStringList{"P"} << listings(500, 2500, {}) << QStringList{"P@1500"};
        QTest::newRow("blinks that add up to more than 1 s start afresh each time")
            << both << QList<Listing>{{0, {}},      {250, {}},    {500, {}},      {750, both},
                                      {1000, {}},   {1250, {}},   {1500, {}},     {1750, {"S0"}},
                                      {2000, both}, {2250, both}, {2500, {"S0"}}, {3000, both}}
            << QStringList();
        QTest::newRow("two ports, each its own second")
            << both << QList<Listing>{{0, both},  {250, {"P"}},        {500, {}},
                                      {750, {}},  {1000, {}},          {1250, {}},
                                      {1500, {}}, {1750, {"S0", "P"}}, {2000, {"P"}}}
            << QStringList{"S0@1250", "P@1500"};
    }
    void unplugged() {
        QFETCH(QStringList, watched);
        QFETCH(QList<Listing>, listings);
        QFETCH(QStringList, unplugged);
        const PortAbsence::Clock::time_point start = PortAbsence::Clock::now();

        PortAbsence absence;
        QStringList taken;
        for (const Listing &listing : listings) {
            // As the watch does: a port taken for unplugged is watched no more.
            const QStringList gone = absence.unplugged(
                watched, listing.listed, start + std::chrono::milliseconds(listing.at));
            for (const QString &name : gone) {
                taken.append(QStringLiteral("%1@%2").arg(name).arg(listing.at));
                watched.removeOne(name);
            }
        }

        QCOMPARE(taken, unplugged);
    }

    // A watch that starts again forgets what an earlier one saw missing.
    void clearStartsAfresh() {
        const PortAbsence::Clock::time_point start = PortAbsence::Clock::now();
        PortAbsence absence;
        QCOMPARE(absence.unplugged({"P"}, {}, start), QStringList());

        absence.clear();

        QCOMPARE(absence.unplugged({"P"}, {}, start + 1500ms), QStringList());
        QCOMPARE(absence.unplugged({"P"}, {}, start + 2500ms), QStringList{"P"});
    }
};

QTEST_MAIN(TestPortAbsence)
#include "tst_portabsence.moc"
