/*
 * Each text is stored in one of a small ring of invisible objects, which then raises accessibility
 * events for itself. A listener that follows up an event gets an interface from the factory below,
 * and that interface reads the text from the object at the moment it is asked. The factory
 * therefore has to be installed before the first text goes out, which the announcer's constructor
 * sees to.
 */
#include "announcer.h"

#include <QAccessibleObject>

namespace pemora {

namespace {

constexpr qsizetype announcementsInTurn = 8;

} // namespace

class Announcer::Announcement : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QString text() const { return m_text; }

    void say(const QString &text) {
        // Stored before the events go out, because a listener may ask for the name while an event
        // is being delivered.
        m_text = text;
        // Screen readers keep the names they have read; this one is new.
        QAccessibleEvent renamed(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&renamed);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    QString m_text;
};

namespace {

// A notification without a widget, and so never shown or hidden but when it is announced.
class AnnouncementAccessible : public QAccessibleObject {
public:
    explicit AnnouncementAccessible(Announcer::Announcement *announcement)
        : QAccessibleObject(announcement) {}

    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name
                   ? static_cast<const Announcer::Announcement *>(object())->text()
                   : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }
};

QAccessibleInterface *announcementFactory(const QString &className, QObject *object) {
    // Must match the class name in the meta-object, namespace and outer class included; for other
    // classes, null leaves the choice to other factories.
    if (className == QLatin1String("pemora::Announcer::Announcement"))
        return new AnnouncementAccessible(static_cast<Announcer::Announcement *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QObject *parent) : QObject(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(announcementFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

void Announcer::say(const QString &text) {
    // While the ring fills, m_next equals the size before the append, so the new object is the one
    // used. The eighth text fills slot 7 and turns m_next back to 0; the ninth overwrites slot 0.
    if (m_announcements.size() < announcementsInTurn)
        m_announcements.append(new Announcement(parent()));
    m_announcements.at(m_next)->say(text);
    m_next = (m_next + 1) % announcementsInTurn;
}

} // namespace pemora

#include "announcer.moc"
