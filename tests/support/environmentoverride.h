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
        for (const QString &name : wanted.keys())
            change(name, wanted.value(name).toLocal8Bit());
    }

    // One variable set to value, or unset when there is none.
    EnvironmentOverride(const QString &name, const std::optional<QByteArray> &value) {
        change(name, value);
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
    void change(const QString &name, const std::optional<QByteArray> &value) {
        const QByteArray key = name.toLocal8Bit();
        const std::optional<QByteArray> current = qEnvironmentVariableIsSet(key.constData())
                                                      ? std::optional(qgetenv(key.constData()))
                                                      : std::nullopt;
        if (current == value)
            return;
        m_saved.append({name, current});
        if (value)
            qputenv(key.constData(), *value);
        else
            qunsetenv(key.constData());
    }

    QList<std::pair<QString, std::optional<QByteArray>>> m_saved;
};

} // namespace pemora::test
