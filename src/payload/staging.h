#pragma once

#include <QCoroTask>
#include <QString>

namespace pemora {

// Copies the asset "assets/" + source byte for byte to target under the work directory, creating
// missing directories; an existing file keeps its permissions. Completes with the written path.
// A missing or empty asset fails before anything is created.
QCoro::Task<QString> saveFileFromAssets(const QString &source, const QString &target);

// Stages avrdude, the encrypted firmware and the encrypted avrdude configuration, in this order,
// into the work directory's "avrdude" folder; the first failure ends it.
QCoro::Task<> stageAssets();

} // namespace pemora
