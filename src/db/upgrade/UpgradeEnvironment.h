#pragma once
// What an upgrade takes from its surroundings, in one place so that tests can set it: whether the
// person agreed to the upgrade (or how to ask), the free space of a folder, the clock that names
// the backup, the time zone that turns old local message times into UTC, the random numbers of new
// IDs, and the number of index workers.
//
// Consent: the window asks (Ask: a Yes/No question through userInterface()); the command line
// gives it with --upgrade (Given) or refuses (Refused: the question's text is shown as an error
// with `refusalHint` after it, and nothing is written).
//
// Thread: set and read on the main thread; the index workers get copies of what they need.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <functional>

namespace kivo::upgrade {

enum class TUpgradeConsent { Ask, Given, Refused };

struct TUpgradeEnvironment {
    TUpgradeConsent consent = TUpgradeConsent::Ask;
    QString refusalHint;
    // Bytes free for a new file in `folder`; negative when it cannot be told.
    std::function<int64_t(const QString& folder)> freeBytes;
    std::function<QDateTime()> now;
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    // A random number in [0, 2^31).
    std::function<int32_t()> random;
    int indexWorkers = 2;
};

// The process-wide environment, with the real free space, clock and random numbers.
TUpgradeEnvironment& upgradeEnvironment();

// Sets how the upgrade gets the person's consent (the command line does this once at start).
void SetUpgradeConsent(TUpgradeConsent consent, const QString& refusalHint = {});

// Replaces the environment for one scope and puts the previous one back afterwards (tests).
class TScopedUpgradeEnvironment {
public:
    explicit TScopedUpgradeEnvironment(TUpgradeEnvironment environment);
    ~TScopedUpgradeEnvironment();
    TScopedUpgradeEnvironment(const TScopedUpgradeEnvironment&) = delete;
    TScopedUpgradeEnvironment& operator=(const TScopedUpgradeEnvironment&) = delete;

private:
    TUpgradeEnvironment previous_;
};

// The default environment (real free space, clock, random numbers; consent Ask).
TUpgradeEnvironment DefaultUpgradeEnvironment();

}  // namespace kivo::upgrade
