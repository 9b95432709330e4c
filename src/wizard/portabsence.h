#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>

namespace pemora {

// Tells a port that was unplugged from one that only blinked. One listing can miss a port that is
// there (a listing that fails or comes back empty, a hub that resets), but a person's unplug and
// replug takes longer: a port counts as unplugged only once it has been missing from every listing
// for at least unpluggedAfter, counted from the first listing that missed it.
class PortAbsence {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds unpluggedAfter{1000};

    // Takes in one listing, made at the time given: the ports of watched that count as unplugged
    // with it. A port listed again starts afresh.
    QStringList unplugged(const QStringList &watched, const QStringList &listed,
                          Clock::time_point at);

    // Starts afresh with every port.
    void clear() { m_missingSince.clear(); }

private:
    QHash<QString, Clock::time_point> m_missingSince;
};

} // namespace pemora
