/*
 * Carries each absence from one listing to the next as the time of its first miss.
 */
#include "portabsence.h"

namespace pemora {

QStringList PortAbsence::unplugged(const QStringList &watched, const QStringList &listed,
                                   Clock::time_point at) {
    QStringList gone;
    for (const QString &name : watched) {
        if (listed.contains(name)) {
            m_missingSince.remove(name);
            continue;
        }
        const auto missing = m_missingSince.constFind(name);
        if (missing == m_missingSince.cend())
            m_missingSince.insert(name, at);
        else if (at - *missing >= unpluggedAfter)
            gone.append(name);
    }
    // A reported port is forgotten, so one that stays missing is timed anew from the next listing.
    for (const QString &name : gone)
        m_missingSince.remove(name);
    return gone;
}

} // namespace pemora
