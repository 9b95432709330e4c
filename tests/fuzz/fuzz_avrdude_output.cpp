// avrdude's error output cut into chunks at places the input chooses, then judged with any exit
// code. Input: four bytes of exit code, one byte n, n bytes of chunk lengths (0 takes the rest),
// then the output itself.
//
// However the output is cut, the chunks' texts make up the whole output's text, so the outcome
// is the one the whole output gives; a chunk marks progress exactly when its text holds "#", and
// only a whole output that holds "Writing" can start the write. An outcome obeys its own rules:
// a non-zero exit code always fails, and only a failure names a port problem.

#include "avrdude/avrdudeoutput.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace pemora;

namespace {

void require(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 5)
        return 0;
    int exitCode = 0;
    std::memcpy(&exitCode, data, sizeof exitCode);
    const size_t cuts = data[4];
    if (size < 5 + cuts)
        return 0;
    const uint8_t *lengths = data + 5;
    const QByteArray output(reinterpret_cast<const char *>(data + 5 + cuts),
                            qsizetype(size - 5 - cuts));

    QString log;
    bool anyWritingStarted = false;
    qsizetype offset = 0;
    for (size_t cut = 0; offset < output.size(); ++cut) {
        const qsizetype wanted = cut < cuts && lengths[cut] ? lengths[cut] : output.size();
        const QByteArray chunk = output.mid(offset, wanted);
        offset += chunk.size();
        const AvrdudeProgress progress = readAvrdudeChunk(chunk);
        require(progress.text.size() == chunk.size());
        require(progress.progressMark == chunk.contains('#'));
        anyWritingStarted = anyWritingStarted || progress.writingStarted;
        log += progress.text;
    }

    const QString whole = decodeAvrdudeOutput(output);
    require(log == whole);
    require(!anyWritingStarted || whole.contains(QStringLiteral("Writing")));

    const AvrdudeOutcome outcome = classifyAvrdudeRun(exitCode, log);
    require(outcome == classifyAvrdudeRun(exitCode, whole));
    require(exitCode == 0 || outcome.result == AvrdudeResult::Failed);
    require(outcome.result != AvrdudeResult::Succeeded ||
            (outcome.cause == FailureCause::None && !whole.contains(QStringLiteral("error"))));
    return 0;
}
