#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace pemora {

// Hands screen readers a text to say on their own, wherever the focus is: a line that appeared
// without the user moving, a result that came by itself. Each text goes out as a notification
// that has just been shown, which a screen reader such as Orca reads out after what it is saying
// already, without interrupting it. Nothing of it is drawn.
class Announcer : public QObject {
    Q_OBJECT

public:
    // The announcements belong to the widget, for screen readers that look at where they are.
    explicit Announcer(QObject *parent);

    void say(const QString &text);

    // One text said, as screen readers find it. Private to the announcer and defined with it.
    class Announcement;

private:
    // A screen reader reads an announcement's text only when it comes to it, which may be after
    // the next one has been made: each text has an announcement of its own, in turns, and the
    // oldest is used again only when there are enough newer ones for it to have been read.
    QList<Announcement *> m_announcements;
    qsizetype m_next = 0;
};

} // namespace pemora
