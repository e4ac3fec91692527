/*
 * Keeps one process-wide set of upgrade settings, built with the real defaults on first use, which
 * the command line changes in place and a test swaps out for one scope.
 */
#include "db/upgrade/UpgradeEnvironment.h"

#include <QRandomGenerator>
#include <QStorageInfo>

namespace kivo::upgrade {

TUpgradeEnvironment DefaultUpgradeEnvironment() {
    TUpgradeEnvironment environment;
    environment.freeBytes = [](const QString& folder) -> int64_t {
        const QStorageInfo storage(folder);
        return storage.isValid() ? storage.bytesAvailable() : -1;
    };
    environment.now = [] { return QDateTime::currentDateTime(); };
    // bounded() leaves out its upper limit, so the numbers run from 0 to 2147483646 and fit
    // int32_t.
    environment.random = [] { return int32_t(QRandomGenerator::global()->bounded(0x7FFFFFFF)); };
    return environment;
}

TUpgradeEnvironment& upgradeEnvironment() {
    static TUpgradeEnvironment environment = DefaultUpgradeEnvironment();
    return environment;
}

void SetUpgradeConsent(TUpgradeConsent consent, const QString& refusalHint) {
    upgradeEnvironment().consent = consent;
    upgradeEnvironment().refusalHint = refusalHint;
}

TScopedUpgradeEnvironment::TScopedUpgradeEnvironment(TUpgradeEnvironment environment)
    : previous_(upgradeEnvironment()) {
    // Only the three functions are filled in, as calling an empty std::function throws; consent,
    // time zone and worker count stay as the caller set them.
    const TUpgradeEnvironment defaults = DefaultUpgradeEnvironment();
    if (!environment.freeBytes)
        environment.freeBytes = defaults.freeBytes;
    if (!environment.now)
        environment.now = defaults.now;
    if (!environment.random)
        environment.random = defaults.random;
    upgradeEnvironment() = std::move(environment);
}

TScopedUpgradeEnvironment::~TScopedUpgradeEnvironment() {
    upgradeEnvironment() = std::move(previous_);
}

}  // namespace kivo::upgrade
