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
inline const QString noPortLog = QStringLiteral("未実行: ポート指定がNullのため");

} // namespace pemora::test
