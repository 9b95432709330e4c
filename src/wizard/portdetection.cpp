#include "portdetection.h"

#include "common/console.h"
#include "device/porterror.h"
#include "device/serialportlibrary.h"
#include "device/serialports.h"
#include "deviceportsearch.h"
#include "wizardstore.h"
#include "wizardtexts.h"

namespace pemora {

namespace {

// What the page says about the error being handled now. probedPort is empty while listing.
QString noticeForCurrentError(const QString &probedPort) {
    QString detail;
    try {
        throw;
    } catch (const LibraryLoadError &error) {
        if (error.reason() == LibraryLoadError::Reason::NotFound)
            return texts::portNoticeOpening + texts::missingLibraryNotice;
        return texts::portNoticeOpening + texts::unusableLibraryNotice.arg(error.loaderMessage());
    } catch (const PortError &error) {
        detail = error.libraryMessage();
    } catch (const std::exception &error) {
        detail = QString::fromUtf8(error.what());
    }
    return texts::portNoticeOpening + (probedPort.isEmpty()
                                           ? texts::listingFailedNotice.arg(detail)
                                           : texts::probingFailedNotice.arg(probedPort, detail));
}

// Runs one access to the ports. When it fails, the page says why before the error ends the press.
template <typename Access>
auto noticingFailure(WizardStore &store, const QString &probedPort, Access access) {
    try {
        return access();
    } catch (...) {
        const QString notice = noticeForCurrentError(probedPort);
        store.update([&notice](WizardState &state) { state.portNotice = notice; });
        throw;
    }
}

void clearNotice(WizardStore &store) {
    store.update([](WizardState &state) { state.portNotice.clear(); });
}

// Only the counts decide: a port that vanished while two appeared still passes.
bool oneMorePortThanBefore(const WizardState &state) {
    return state.portsAfter.size() - state.portsBefore.size() == 1;
}

} // namespace

QStringList listPortsNoticingFailure(WizardStore &store) {
    return noticingFailure(store, QString(), [] { return listPortNames(); });
}

void takeNewPortAsDevicePort(WizardStore &store) {
    const WizardState &state = store.state();
    for (const QString &name : state.portsAfter) {
        if (state.portsBefore.contains(name))
            continue;
        store.update([&name](WizardState &changed) { changed.devicePort = name; });
        const PortIdentity identity =
            noticingFailure(store, name, [&name] { return probePort(name); });
        store.update([&identity](WizardState &changed) { changed.devicePortIdentity = identity; });
    }
    // A name listed twice can pass the count without any new name, leaving the earlier port.
    debugLine(QStringLiteral("Find device ") + state.devicePort.value_or(QString()));
    if (state.devicePort)
        debugLine(QStringLiteral("Device port identity: ") +
                  portIdentityText(state.devicePortIdentity));
}

void takePortsBefore(WizardStore &store) {
    store.update([&store](WizardState &state) {
        state.progressRatio = 0.3;
        state.portsBefore = listPortsNoticingFailure(store);
    });
    clearNotice(store);
}

void detectDevicePort(WizardStore &store, DevicePortSearch &search) {
    store.update([&store](WizardState &state) {
        state.progressRatio = 0.4;
        state.portsAfter = listPortsNoticingFailure(store);
    });
    clearNotice(store);
    if (oneMorePortThanBefore(store.state()))
        takeNewPortAsDevicePort(store);
    else
        search.start(store.state().portsBefore);
}

} // namespace pemora
