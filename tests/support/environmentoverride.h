#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <optional>
#include <utility>

namespace pemora::test {

// Gives the process the variables of wanted while it lives, for the children it starts; restores
// the ones it changed when it goes.
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(const QProcessEnvironment &wanted) {
        const QProcessEnvironment current = QProcessEnvironment::systemEnvironment();
        for (const QString &name : wanted.keys()) {
            if (current.value(name) == wanted.value(name) && current.contains(name))
                continue;
            m_saved.append({name, current.contains(name)
                                      ? std::optional<QByteArray>(qgetenv(name.toLocal8Bit()))
                                      : std::nullopt});
            qputenv(name.toLocal8Bit(), wanted.value(name).toLocal8Bit());
        }
    }

    ~EnvironmentOverride() {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.toLocal8Bit(), *value);
            else
                qunsetenv(name.toLocal8Bit());
        }
    }

    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    QList<std::pair<QString, std::optional<QByteArray>>> m_saved;
};

} // namespace pemora::test
