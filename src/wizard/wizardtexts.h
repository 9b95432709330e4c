#pragma once

#include <QString>

// The wizard's words: every text the program shows and every name it gives screen readers, by
// the page or place they belong to. Nothing here but QString, so that a front end without
// widgets can say the same.
namespace pemora::texts {

// ---- The program's window ----

// The logo in the bar on top, as a screen reader names it.
inline const QString logoName = QStringLiteral("Pemora01");

// ---- The step row above the page ----

// Each step's title in the row. The pages' own titles differ from the fourth step on.
inline const QString introductionStep = QStringLiteral("はじめに");
inline const QString preparationStep = QStringLiteral("準備");
inline const QString connectionStep = QStringLiteral("接続");
inline const QString detectionStep = QStringLiteral("検出");
inline const QString writingStep = QStringLiteral("書き込み");
inline const QString endStep = QStringLiteral("終了");

// The row as a screen reader reads it, a list: each step by its title (%1) and how far the user
// has come (%2).
inline const QString stepRowName = QStringLiteral("手順");
inline const QString stepInRow = QStringLiteral("%1、%2");
inline const QString stepDone = QStringLiteral("完了");
inline const QString stepCurrent = QStringLiteral("現在の手順");
inline const QString stepToCome = QStringLiteral("これからの手順");

// ---- The frame of every page ----

// The label inside the header's progress ring: "STEP" over the page number (%1).
inline const QString ringLabel = QStringLiteral("STEP\n%1");
inline const QString ringName = QStringLiteral("Linear progress indicator");
// The header as a screen reader names it: the page number (%1) and the page's title (%2).
inline const QString headingName = QStringLiteral("STEP %1 %2");
// The scrolling area that holds a page's content, on the pages where it is long enough to scroll.
inline const QString pageContentName = QStringLiteral("ページの内容");

// ---- The buttons under the page ----

inline const QString backButton = QStringLiteral("戻る");
inline const QString nextButton = QStringLiteral("次へ");
inline const QString finishButton = QStringLiteral("終了");

// ---- Page 1, introduction ----

inline const QString introductionTitle = QStringLiteral("はじめに");
inline const QString introductionText = QStringLiteral(
    "Pemora01 FirmwareUpdaterはPemora01のファームウェアをアップデートするためのア"
    "プリケーションです。\nPemora01とPCをUSBケーブルで接続し、Pemora01のファーム"
    "ウェアを最新のバージョンにアップデートできます。\n手順に従って進めてください。");
// The pictures' names say what they show, for those who cannot see them.
inline const QString introductionPicture =
    QStringLiteral("PCとPemora01をUSBケーブルで接続してアップデートする図");

// ---- Page 2, preparation ----

inline const QString preparationTitle = QStringLiteral("準備");
inline const QString switchOnInstruction =
    QStringLiteral("1. ツルを開いてPemora01の電源を入れてください。");
inline const QString switchedOnPicture = QStringLiteral("ツルを開いて電源を入れたPemora01");
inline const QString plugIntoComputerInstruction =
    QStringLiteral("2. PCにUSBケーブルを接続してください。\n（Pemora01にはまだUSBケーブルを接続し"
                   "ないでください）");
inline const QString pluggedIntoComputerPicture =
    QStringLiteral("PCにだけ接続したUSBケーブル（Pemora01にはまだ接続していない）");
inline const QString preparationDoneInstruction =
    QStringLiteral("3. 準備が完了したら「次へ」を押してください。");

// ---- Page 3, connection ----

inline const QString connectionTitle = QStringLiteral("接続");
inline const QString plugIntoDeviceInstruction =
    QStringLiteral("1. Pemora01の本体のUSB端子にケーブルを接続してください。");
inline const QString plugIntoDevicePicture =
    QStringLiteral("PCに接続したUSBケーブルをPemora01のUSB端子に接続する図");
inline const QString connectionDoneInstruction =
    QStringLiteral("2. 接続が完了したら「次へ」を押してください。");
// While "次へ" keeps listing the ports until the device's appears.
inline const QString lookingForDevice =
    QStringLiteral("Pemora01を探しています。しばらくお待ちください。");

// ---- Pages 2 to 4: the ports could not be listed ----

// The notice opens with this, followed by one of the reasons below.
inline const QString portNoticeOpening = QStringLiteral("シリアルポートを確認できませんでした。");
inline const QString missingLibraryNotice = QStringLiteral(
    "libserialport が見つかりません（libserialport0 パッケージをインストールしてください）。");
// %1 is what the loader said.
inline const QString unusableLibraryNotice =
    QStringLiteral("libserialport を読み込めません（%1）。");
// %1 is what libserialport said.
inline const QString listingFailedNotice = QStringLiteral("ポートの一覧を取得できません（%1）。");
// %1 is the port's name, %2 what libserialport said.
inline const QString probingFailedNotice = QStringLiteral("ポート %1 を調べられません（%2）。");

// ---- Page 4, detection ----

inline const QString detectionSuccessTitle = QStringLiteral("検出成功");
inline const QString deviceFound = QStringLiteral("Pemora01を検出できました。");
inline const QString updateStartAdvice = QStringLiteral(
    "アップデートを開始します。「次へ」を押してください。\n通常、10秒程度で終了します。");

inline const QString detectionFailureTitle = QStringLiteral("検出失敗");
inline const QString deviceNotFound = QStringLiteral("Pemora01を検出できませんでした。");
// The checks before trying again; the writing page's failure variant opens with them too.
inline const QString deviceChecks =
    QStringLiteral("• Pemora01の電源がオンになっていることを確認してください。(ツルが開いている) \n"
                   "• USBケーブルがしっかり接続されていることを確認してください。\n\n");
inline const QString detectAgainAdvice =
    deviceChecks +
    QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度デバイスを検出してください。");
// Another way than the advice above it, not a further step: the page watches the ports meanwhile.
inline const QString replugAdvice = QStringLiteral(
    "または、Pemora01に接続したUSBケーブルを一度抜いて、もう一度接続してください。自動的に検出し"
    "ます。");

// ---- Page 5, writing ----

// Titles and status lines of the normal variant, set as the write goes.
inline const QString writingTitle = QStringLiteral("書き込み中");
inline const QString writingMessage = QStringLiteral("ファームウェアを書き込んでいます");
// While avrdude tries to reach the device, before it writes anything: the try (%1) of how many
// (%2), and that "戻る", enabled meanwhile, leaves the wait.
inline const QString waitingForDeviceMessage =
    QStringLiteral("デバイスの応答を待っています（%1/%2）\n「戻る」ボタンを押すと中止できます。");
// While the authentication dialog that asks for the port waits for the password.
inline const QString authenticationDialogMessage =
    QStringLiteral("認証ダイアログで管理者のパスワードを入力してください。");
// While avrdude reads the flash back and compares it with the image.
inline const QString verifyingMessage = QStringLiteral("ファームウェアを検証しています");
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
inline const QString noPlaceToRunProgramsMessage =
    QStringLiteral("このPCでは、一時フォルダーからもキャッシュフォルダーからもプログラムを実行でき"
                   "ない設定（noexec）"
                   "のため、書き込みを始められません。このPCの管理者にご相談ください。");

// How a write ended that was left before avrdude's verdict, as its report tells it: the page does
// not show these, as it has been left or the program ends. Before avrdude began to write the flash
// the device is as it was; after, its firmware is incomplete; once avrdude reads it back to verify
// it, the firmware is complete but unchecked.
inline const QString stoppedTitle = QStringLiteral("書き込み中止（書き込み前）");
inline const QString interruptedTitle = QStringLiteral("書き込み中止（書き込み途中）");
inline const QString nothingWritten =
    QStringLiteral("まだ何も書き込んでいないため、Pemora01のファームウェアは元のままです。");
inline const QString notCompletelyWritten =
    QStringLiteral("ファームウェアが最後まで書き込まれていないため、Pemora01が正しく動かないこと"
                   "があります。もう一度アップデートしてください。");
inline const QString writtenNotVerifiedTitle = QStringLiteral("書き込み済み（検証未完了）");
inline const QString writtenNotVerified =
    QStringLiteral("ファームウェアは最後まで書き込みましたが、検証は終わっていません。もう一度アッ"
                   "プデートして検証してください。");
inline const QString backDuringTheWaitMessage =
    QStringLiteral("デバイスの応答を待っている間に「戻る」ボタンで中止しました。") + nothingWritten;
inline const QString quitBeforeWritingMessage =
    QStringLiteral("書き込みを始める前にアプリケーションを終了しました。") + nothingWritten;
inline const QString quitDuringWritingMessage =
    QStringLiteral("書き込みの途中でアプリケーションを終了しました。") + notCompletelyWritten;
inline const QString quitDuringVerificationMessage =
    QStringLiteral("検証の途中でアプリケーションを終了しました。") + writtenNotVerified;
// %1 is the signal's name, as "SIGTERM".
inline const QString signalBeforeWritingMessage =
    QStringLiteral("書き込みを始める前に、終了シグナル（%1）を受けたため、中止しました。") +
    nothingWritten;
inline const QString signalDuringWritingMessage =
    QStringLiteral("書き込みの途中で、終了シグナル（%1）を受けたため、中止しました。") +
    notCompletelyWritten;
inline const QString signalDuringVerificationMessage =
    QStringLiteral("検証の途中で、終了シグナル（%1）を受けたため、中止しました。") +
    writtenNotVerified;

// The log's text when no port was found to write to.
inline const QString noPortLog = QStringLiteral("未実行: ポート指定がNullのため");

// The failure variant, shown once avrdude has exited with anything but 0.
inline const QString failureTitle = QStringLiteral("書き込み失敗");
inline const QString failureResult = QStringLiteral("ファームウェアの書き込みに失敗しました。");
inline const QString failureAdvice =
    deviceChecks + QStringLiteral("上記の項目を確認したら「戻る」ボタンを押して再度ファームウェアを"
                                  "書き込んでください。");

// The switch that shows avrdude's log, and the log box as a screen reader names it.
inline const QString detailsLabel = QStringLiteral("詳細表示");
inline const QString logName = QStringLiteral("詳細ログ");

// The line under the log naming the write's report; %1 is its path, the home folder written "~".
inline const QString reportLine = QStringLiteral("書き込みレポート: %1");
inline const QString openReportFolder = QStringLiteral("フォルダーを開く");
// The line in its place when no report could be saved: the folder tried (%1, the home folder
// written
// "~") and the system's reason (%2); without the folder when no home folder is known.
inline const QString reportNotSaved =
    QStringLiteral("書き込みレポートを %1 に保存できませんでした（%2）。");
inline const QString reportNotSavedAnywhere =
    QStringLiteral("書き込みレポートを保存できませんでした（%1）。");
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
    "ヒント: シリアルポートを開く権限がありません。このポートは認証ダイアログによる使用許可の対象外"
    "です。このPCの管理者にご相談ください。");
inline const QString busyHint = QStringLiteral(
    "ヒント: シリアルポートが他のアプリケーションで使用中です。シリアルモニターなど、ポートを使う"
    "アプリケーションを閉じてから、はじめからやり直してください。");
inline const QString missingHint = QStringLiteral(
    "ヒント: "
    "デバイスが見つかりません。USBケーブルを抜き差ししてから、はじめからやり直してください。");

// The hint when the flash read back differs from what was written.
inline const QString verificationHint = QStringLiteral(
    "ヒント: 書き込んだ内容を読み出して検証したところ、一致しませんでした。別のUSBケー"
    "ブルやUSB端子に替えて、はじめからやり直してください。");

// ---- Page 6, end ----

inline const QString endTitle = QStringLiteral("完了");
inline const QString updateDone = QStringLiteral("ファームウェアのアップデートが完了しました！");
inline const QString afterUpdateAdvice = QStringLiteral(
    "「終了」ボタンを押したあと本アプリケーションはゴミ箱に移動して削除してください。\n次回のアッ"
    "プデートの際は再度webサイトから最新のPemora01 Update Appをダウンロードしてください。");

// ---- The dialog over page 1 when the shipped firmware's version is not supported ----

inline const QString unsupportedVersionTitle =
    QStringLiteral("非対応のファームウェアバージョンです。");
inline const QString applicationEnds = QStringLiteral("アプリケーションを終了します。");
inline const QString okButton = QStringLiteral("OK");

// ---- The question when the window is closed while avrdude writes ----

inline const QString quitQuestionTitle = QStringLiteral("ファームウェアを書き込んでいます");
inline const QString quitQuestionWarning = QStringLiteral(
    "書き込みの途中で終了すると、Pemora01が正しく動かなくなることがあります。終了しますか？");
inline const QString keepWritingButton = QStringLiteral("書き込みを続ける");
inline const QString quitButton = QStringLiteral("終了する");

// ---- The terminal front end (pemora01-updater-cli) ----

// Where the window has a button, the terminal waits for the Enter key.
inline const QString cliPreparedPrompt =
    QStringLiteral("3. 準備が完了したら Enter キーを押してください。");
inline const QString cliConnectedPrompt =
    QStringLiteral("2. 接続が完了したら Enter キーを押してください。");
inline const QString cliStartPrompt =
    QStringLiteral("Enter キーを押すと書き込みを始めます。中止するには Ctrl-C を押してください。");
// The ports listed before the device is plugged in; %1 is their names.
inline const QString cliPortsBefore = QStringLiteral("シリアルポート: %1");
inline const QString cliNoPorts = QStringLiteral("なし");
// %1 is the device's port.
inline const QString cliDevicePort = QStringLiteral("ポート: %1");
// After the first wait for the device: the program keeps watching.
inline const QString cliKeepWatching = QStringLiteral(
    "Pemora01に接続したUSBケーブルを一度抜いて、もう一度接続してください。自動的に検出します。"
    "中止するには Ctrl-C を押してください。");
// --timeout passed without the device; %1 is the seconds.
inline const QString cliSearchTimedOut =
    QStringLiteral("%1秒以内にPemora01を検出できなかったため、終了します。");

// The phases of the progress line: avrdude's try (%1) of how many (%2) to reach the device, the
// flash write and the read-back that compares it.
inline const QString cliWaitingPhase = QStringLiteral("待機（%1/%2）");
inline const QString cliWritingPhase = QStringLiteral("書き込み");
inline const QString cliVerifyingPhase = QStringLiteral("検証");

// While pkexec's own agent asks for the password on the terminal.
inline const QString cliPasswordPrompt = QStringLiteral(
    "シリアルポートを使うには管理者の認証が必要です。パスワードを入力してください。");
// A port this user may not open, from a terminal: the lasting way is the port's group (%1).
inline const QString cliPermissionHint =
    QStringLiteral("ヒント: シリアルポートを開く権限がありません。ユーザーを %1 グループに追加し"
                   "（sudo usermod -aG %1 $USER）、ログインし直してください。");

// The first Ctrl-C while avrdude writes the flash, as the window's quit question warns.
inline const QString cliWriteWillFinish = QStringLiteral(
    "書き込み中です。書き込みが終わるまでお待ちください。途中で中止すると、Pemora01が正しく動"
    "かなくなることがあります。中止するには3秒以内にもう一度 Ctrl-C を押してください。");
// SIGTERM or SIGHUP (%1) while avrdude writes: the write finishes all the same.
inline const QString cliSignalDuringWrite =
    QStringLiteral("終了シグナル（%1）を受けました。書き込みが終わってから終了します。");
// Ctrl-C or another request (%1) before anything was written.
inline const QString cliStoppedBeforeWriting =
    QStringLiteral("終了シグナル（%1）を受けたため、中止しました。何も書き込んでいません。");
// Standard input ended where the program waited for the Enter key.
inline const QString cliInputEnded = QStringLiteral(
    "入力が終わったため中止しました。入力なしで実行するには --yes を指定してください。");

// --port refusals; %1 is the path.
inline const QString cliPortMissing = QStringLiteral("ポート %1 が見つかりません。");
inline const QString cliPortNotSerial =
    QStringLiteral("%1 はシリアルポート（端末デバイス）ではありません。");

// --help; %1 is the program's name.
inline const QString cliHelp = QStringLiteral(
    "使い方: %1 [オプション]\n"
    "\n"
    "Pemora01のファームウェアを端末からアップデートします。オプションがなければ、ウィンドウと同じ"
    "手順を案内します。\n"
    "\n"
    "オプション:\n"
    "  --port PATH        デバイスの検出を省き、PATH のシリアルポートに書き込む\n"
    "  --yes              何も尋ねない（スクリプト用）\n"
    "  --timeout SECONDS  SECONDS 秒以内にデバイスが見つからなければ終了する\n"
    "  --verbose          avrdude のログと DEBUG 行をそのまま表示する\n"
    "  --help             この説明を表示して終了する\n"
    "  --version          バージョンを表示して終了する\n"
    "\n"
    "終了ステータス:\n"
    "  0    書き込みと検証が正しく終了した\n"
    "  1    書き込みに失敗した、または同梱ファームウェアのバージョンに対応していない\n"
    "  2    使い方の誤り（--port がシリアルポートでない場合、答えを待っている間に標準入力が終わった"
    "場合を含む）\n"
    "  3    デバイスが見つからなかった、またはシリアルポートの一覧を取得できなかった\n"
    "  4    シリアルポートを開けなかった（権限がない、使用中）\n"
    "  130  Ctrl-C で中止した、または書き込みの前にシグナルで中止した\n");
// What was wrong with the command line. %1 is the argument as written; for an option given a
// value it takes none, %2 is that value.
inline const QString cliUnknownOption = QStringLiteral("不明なオプションです: %1");
inline const QString cliUnexpectedArgument = QStringLiteral("余分な引数です: %1");
inline const QString cliUnexpectedValue = QStringLiteral("%1 には値を指定できません（%2）");
inline const QString cliPortNeedsPath = QStringLiteral("--port にはポートのパスを指定してください");
inline const QString cliTimeoutNeedsSeconds =
    QStringLiteral("--timeout には正の秒数を指定してください");
inline const QString cliTimeoutNotSeconds = cliTimeoutNeedsSeconds + QStringLiteral("（%1）");
// A usage error, on one line: what was wrong (%1) and the program's name (%2).
inline const QString cliUsageError = QStringLiteral("%2: %1（--help を参照してください）");

} // namespace pemora::texts
