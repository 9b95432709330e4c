#pragma once

#include <QString>

namespace pemora::spokentexts {

// What a screen reader says where the screen shows no words of its own.

// The scrolling area that holds a page's content, on the pages where it is long enough to scroll.
inline const QString pageContent = QStringLiteral("ページの内容");

// The row of steps above the page, read as a list: each step by its title (%1) and how far the
// user has come (%2).
inline const QString stepRow = QStringLiteral("手順");
inline const QString stepInRow = QStringLiteral("%1、%2");
inline const QString stepDone = QStringLiteral("完了");
inline const QString stepCurrent = QStringLiteral("現在の手順");
inline const QString stepToCome = QStringLiteral("これからの手順");

} // namespace pemora::spokentexts
