/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. seal first settles through
 * keyringAnswers whether the keyring is usable, then hands a write or delete job to runJob. unseal
 * decides by the stored text: only a text with the reference prefix leads to the keyring, anything
 * else belongs to the fallback store.
 */
#include "shell/KeychainSecretStore.h"

#ifdef KIVO_HAVE_KEYCHAIN

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <optional>

namespace kivo {

namespace {

const QString kService = QStringLiteral("Kivo Synchronizer");
const QString kReferencePrefix = QStringLiteral("keyring:");

struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a job and waits for its answer in a local event loop; nothing when it did not answer in
// time. A job that has not answered deletes itself whenever it finishes.
std::optional<JobOutcome> runJob(QKeychain::Job* job, int timeoutMs) {
    std::optional<JobOutcome> outcome;
    QEventLoop loop;
    // The loop is the connection's context object, so a job that finishes after the timeout finds
    // no connection and cannot write to locals that are gone.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job* done) {
        JobOutcome result;
        result.error = done->error();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            result.text = read->textData();
        outcome = result;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->start();
    // A job may finish inside start(). quit() has no effect on a loop not yet running, so exec()
    // would then wait out the whole timeout.
    if (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return outcome;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(const QString& folder, std::shared_ptr<SecretStore> fallback)
    : folder_(folder), fallback_(std::move(fallback)) {}

// Folder "/a" and name "Logins/3" give "/a/Logins/3".
QString KeychainSecretStore::entryKey(const QString& name) const {
    return folder_ + QLatin1Char('/') + name;
}

bool KeychainSecretStore::keyringAnswers() {
    if (state_ == State::Unknown) {
        // Set before the probe runs: a call that re-enters from the local event loop uses the
        // fallback instead of starting a second probe.
        state_ = State::Silent;
        if (QCoreApplication::instance()) {
            auto* probe = new QKeychain::ReadPasswordJob(kService);
            probe->setKey(entryKey(QStringLiteral("probe")));
            const auto outcome = runJob(probe, kAnswerTimeoutMs);
            // EntryNotFound is an answer too, so the probe entry need not exist.
            if (outcome && (outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound))
                state_ = State::Answers;
        }
    }
    return state_ == State::Answers;
}

QString KeychainSecretStore::seal(const QString& name, const QString& value) {
    if (!keyringAnswers())
        return fallback_->seal(name, value);
    if (value.isEmpty()) {
        auto* remove = new QKeychain::DeletePasswordJob(kService);
        remove->setKey(entryKey(name));
        runJob(remove, kAnswerTimeoutMs);
        return {};
    }
    auto* write = new QKeychain::WritePasswordJob(kService);
    write->setKey(entryKey(name));
    write->setTextData(value);
    const auto outcome = runJob(write, kAnswerTimeoutMs);
    if (outcome && outcome->error == QKeychain::NoError)
        return kReferencePrefix + name;
    // A refused or unanswered write still gets stored, as a fallback text without the prefix,
    // which unseal routes back to the fallback.
    return fallback_->seal(name, value);
}

QString KeychainSecretStore::unseal(const QString& name, const QString& stored) {
    if (!stored.startsWith(kReferencePrefix))
        return fallback_->unseal(name, stored);
    // A reference copied under another key names another entry: it opens as empty.
    if (stored.mid(kReferencePrefix.size()) != name || !keyringAnswers())
        return {};
    auto* read = new QKeychain::ReadPasswordJob(kService);
    read->setKey(entryKey(name));
    const auto outcome = runJob(read, kAnswerTimeoutMs);
    return outcome && outcome->error == QKeychain::NoError ? outcome->text : QString();
}

}  // namespace kivo

#endif
