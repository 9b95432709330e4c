#pragma once

#include <QString>

// What the writing page says, as the user reads it; the tests of the write check against these.
namespace pemora::test {

inline const QString successTitle = QStringLiteral("書き込み完了");
inline const QString successMessage =
    QStringLiteral("ファームウェアの書き込みが正しく終了しました。");
inline const QString failureTitle = QStringLiteral("ファームウェアの書き込みに失敗しました");
inline const QString errorTitle = QStringLiteral("エラーが発生しました");
inline const QString startOver = QStringLiteral("戻るボタンを押下しはじめからやり直してください。");
inline const QString writingMessage = QStringLiteral("ファームウェアを書き込んでいます");
inline const QString verifyingMessage = QStringLiteral("ファームウェアを確認しています");
inline const QString verificationHint = QStringLiteral(
    "ヒント: "
    "書き込んだ内容を読み出して照合したところ、一致しませんでした。別のUSBケーブルやUSB端子に替"
    "えて、はじめからやり直してください。");
inline const QString noPlaceToRunPrograms = QStringLiteral(
    "このコンピューターでは、一時フォルダーからもキャッシュフォルダーからもプログラムを実行できない"
    "設定（noexec）のため、書き込みを始められません。コンピューターの管理者にご相談ください。");
// The hint for a port this user may not open: the authentication dialog first, then joining the
// port's group as the lasting way.
inline QString permissionHint(const QString &group) {
    return QStringLiteral("ヒント: シリアルポートを開く権限がありません。はじめからやり直すと、書き"
                          "込みの前に認証ダイアログが開きます。管理者のパスワードを入力すると、この"
                          "ポートを使えるようになります。ダイアログが開かないときや、毎回の認証を"
                          "省くには、ユーザーを %1 グループに追加し（sudo usermod -aG %1 $USER）、"
                          "ログインし直してください。")
        .arg(group);
}
// The same for a port of the root group, which is no group to join.
inline const QString rootPortPermissionHint = QStringLiteral(
    "ヒント: シリアルポートを開く権限がありません。はじめからやり直すと、書き込みの前に認証ダイアロ"
    "グが開きます。管理者のパスワードを入力すると、このポートを使えるようになります。ダイアログが"
    "開かないときは、このコンピューターの管理者に相談してください。");
// The permission hint for a port owned by group, as a test that cannot choose the group expects
// it: a pseudo-terminal belongs to tty, or to root where devpts is mounted without gid=5.
inline QString permissionHintForPortOf(const QString &group) {
    return group == QStringLiteral("root") ? rootPortPermissionHint : permissionHint(group);
}
inline const QString noPortLog = QStringLiteral("未実行: ポート指定がNullのため");

} // namespace pemora::test
