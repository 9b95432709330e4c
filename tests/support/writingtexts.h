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
inline const QString verifyingMessage = QStringLiteral("ファームウェアを検証しています");
inline const QString verificationHint = QStringLiteral(
    "ヒント: "
    "書き込んだ内容を読み出して検証したところ、一致しませんでした。別のUSBケーブルやUSB端子に替"
    "えて、はじめからやり直してください。");
inline const QString noPlaceToRunPrograms =
    QStringLiteral("このPCでは、一時フォルダーからもキャッシュフォルダーからもプログラムを実行でき"
                   "ない設定（noexec）"
                   "のため、書き込みを始められません。このPCの管理者にご相談ください。");
// The hint for a port this user may not open: the authentication dialog first, for that write,
// then joining the port's group as the lasting way.
inline QString permissionHint(const QString &group) {
    return QStringLiteral("ヒント: シリアルポートを開く権限がありません。はじめからやり直すと、書き"
                          "込みの前に認証ダイアログが開きます。管理者のパスワードを入力すると、その"
                          "書き込みの間だけこのポートを使えるようになります。ダイアログが開かない場"
                          "合や、毎回の認証を省きたい場合は、ユーザーを %1 グループに追加し（sudo "
                          "usermod -aG %1 $USER）、ログインし直してください。")
        .arg(group);
}
// The same for a port the helper never grants (a login terminal, a port of root's group, one an
// administrator closed): no dialog, and no group to join.
inline const QString administratorPortPermissionHint = QStringLiteral(
    "ヒント: シリアルポートを開く権限がありません。このポートは認証ダイアログによる使用許可の対象外"
    "です。このPCの管理者にご相談ください。");
// The dialog's line on the writing page while it waits for the password.
inline const QString authenticationDialogMessage =
    QStringLiteral("認証ダイアログで管理者のパスワードを入力してください。");
inline const QString noPortLog = QStringLiteral("未実行: ポート指定がNullのため");

} // namespace pemora::test
