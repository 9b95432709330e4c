#pragma once

#include <QString>
#include <QWidget>

namespace pemora {

// A numbered circle, filled in the product colour when active: the mark beside a step's title.
class StepMarker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ active)

public:
    StepMarker(const QString &number, QWidget *parent);

    bool active() const { return m_active; }
    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_number;
    bool m_active = false;
};

} // namespace pemora
