#pragma once

#include <QString>

namespace pemora::writingtexts {

// Every text of the writing page, in one place.

// Titles and status lines of the normal variant, set as the write goes.
inline const QString writingTitle = QStringLiteral("書き込み中");
inline const QString writingMessage = QStringLiteral("ファームウェアを書き込んでいます");
// While avrdude tries to reach the device, before it writes anything: the try (%1) of how many
// (%2), and that "戻る", enabled meanwhile, leaves the wait.
inline const QString waitingForDeviceMessage =
    QStringLiteral("デバイスの応答を待っています（%1/%2）\n「戻る」で中止できます。");
// While the authentication dialog that asks for the port waits for the password.
inline const QString authenticationDialogMessage =
    QStringLiteral("認証ダイアログで管理者のパスワードを入力してください。");
// While avrdude reads the flash back and compares it with the image.
inline const QString verifyingMessage = QStringLiteral("ファームウェアを確認しています");
inline const QString doneTitle = QStringLiteral("書き込み完了");
inline const QString doneMessage = QStringLiteral("ファームウェアの書き込みが正しく終了しました。");
inline const QString failedTitle = QStringLiteral("ファームウェアの書き込みに失敗しました");
inline const QString errorTitle = QStringLiteral("エラーが発生しました");

inline const QString startOverMessage =
    QStringLiteral("戻るボタンを押下しはじめからやり直してください。");
// What the press that could not even start the write says; shorter than the others.
inline const QString couldNotStartMessage =
    QStringLiteral("戻るを押下しはじめからやり直してください。");
inline const QString usbConnectionLostMessage = QStringLiteral(
    "デバイスとのUSB接続が失われました。戻るボタンを押下しはじめからやり直してください。");
inline const QString avrdudeTooOldMessage =
    QStringLiteral("古いavrdudeのバージョンです。戻るボタンを押下しはじめからやり直してください。");
inline const QString deviceNotAnsweringMessage =
    QStringLiteral("デバイスが応答しません。戻るボタンを押下しはじめからやり直してください。");

// Where no folder the program may write to allows running programs (all mounted noexec).
inline const QString noPlaceToRunProgramsMessage = QStringLiteral(
    "このコンピューターでは、一時フォルダーからもキャッシュフォルダーからもプログラムを実行できない"
    "設定（noexec）のため、書き込みを始められません。コンピューターの管理者にご相談ください。");

// How a write ended that was left before avrdude's verdict, as its report tells it: the page does
// not show these, as it has been left or the program ends. Before avrdude began to write the flash
// the device is as it was; after, its firmware is incomplete.
inline const QString stoppedTitle = QStringLiteral("書き込み中止");
inline const QString interruptedTitle = QStringLiteral("書き込み中断");
inline const QString nothingWritten =
    QStringLiteral("まだ何も書き込んでいないため、Pemora01のファームウェアは元のままです。");
inline const QString notCompletelyWritten =
    QStringLiteral("ファームウェアが最後まで書き込まれていないため、Pemora01が正しく動かないこと"
                   "があります。もう一度アップデートしてください。");
inline const QString backDuringTheWaitMessage =
    QStringLiteral("デバイスの応答を待っている間に「戻る」で中止しました。") + nothingWritten;
inline const QString quitBeforeWritingMessage =
    QStringLiteral("書き込みを始める前にアプリケーションを終了しました。") + nothingWritten;
inline const QString quitDuringWritingMessage =
    QStringLiteral("書き込みの途中でアプリケーションを終了しました。") + notCompletelyWritten;
// %1 is the signal's name, as "SIGTERM".
inline const QString signalBeforeWritingMessage =
    QStringLiteral("書き込みを始める前に、終了の要求（%1）を受けて終了しました。") + nothingWritten;
inline const QString signalDuringWritingMessage =
    QStringLiteral("書き込みの途中で、終了の要求（%1）を受けて終了しました。") +
    notCompletelyWritten;

// The log's text when no port was found to write to.
inline const QString noPortLog = QStringLiteral("未実行: ポート指定がNullのため");

// The failure variant, shown once avrdude has exited with anything but 0.
inline const QString failureTitle = QStringLiteral("書き込み失敗");
inline const QString failureResult = QStringLiteral("ファームウェアの書き込みに失敗しました。");
// The checks before trying again; the detection page's failure variant opens with them too.
inline const QString deviceChecks =
    QStringLiteral("• Pemora01の電源がオンになっていることを確認してください。(ツルが開いている) \n"
                   "• USBケーブルがしっかり接続されていることを確認してください。\n\n");
inline const QString failureAdvice =
    deviceChecks + QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度ファームウェアを"
                                  "書き込んでください。");

inline const QString detailsLabel = QStringLiteral("詳細表示");

// The line under the log naming the write's report; %1 is its path, the home folder written "~".
inline const QString reportLine = QStringLiteral("書き込みレポート: %1");
inline const QString openReportFolder = QStringLiteral("フォルダーを開く");
// What a screen reader says of the button, which alone would not say which folder.
inline const QString openReportFolderName = QStringLiteral("書き込みレポートのフォルダーを開く");

// The hints for a port that avrdude could not use. The next write asks for the port through the
// desktop's authentication dialog, which is the quick way and lasts for that write; joining the
// port's group (%1) is the lasting one. A port the helper never grants (a login terminal, a port
// of root's group, one an administrator closed) gets no dialog and no group to join: joining
// root's group would make the user an administrator of everything that group may touch.
inline const QString permissionHint = QStringLiteral(
    "ヒント: シリアルポートを開く権限がありません。はじめからやり直すと、書き込みの前に認証ダイ"
    "アログが開きます。管理者のパスワードを入力すると、その書き込みの間だけこのポートを使えるよう"
    "になります。ダイアログが開かない場合や、毎回の認証を省きたい場合は、ユーザーを %1 グループに"
    "追加し（sudo usermod -aG %1 $USER）、ログインし直してください。");
inline const QString administratorPortPermissionHint = QStringLiteral(
    "ヒント: シリアルポートを開く権限がありません。このポートは認証ダイアログで使えるようにするこ"
    "とができません。このコンピューターの管理者にご相談ください。");
inline const QString busyHint = QStringLiteral(
    "ヒント: シリアルポートが他のアプリケーションで使用中です。シリアルモニターなど、ポートを使う"
    "アプリケーションを閉じてから、もう一度お試しください。");
inline const QString missingHint = QStringLiteral(
    "ヒント: "
    "デバイスが見つかりません。USBケーブルを抜き差ししてから、はじめからやり直してください。");

// The hint when the flash read back differs from what was written.
inline const QString verificationHint = QStringLiteral(
    "ヒント: 書き込んだ内容を読み出して照合したところ、一致しませんでした。別のUSBケー"
    "ブルやUSB端子に替えて、はじめからやり直してください。");

} // namespace pemora::writingtexts
