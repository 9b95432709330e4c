#pragma once

#include <QList>
#include <QWidget>

namespace pemora {

// The row of the six step titles, each beside its marker. A marker is active for the current
// step and every step before it. The titles are inert: clicking one does nothing.
class StepRow : public QWidget {
    Q_OBJECT

public:
    explicit StepRow(const QStringList &titles, QWidget *parent = nullptr);

    void setCurrentStep(qint64 step);

private:
    QList<QWidget *> m_markers;
};

} // namespace pemora
