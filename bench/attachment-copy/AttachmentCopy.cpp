// attachment-copy: the memory and time of copying one large attachment from one database into
// another, each enciphered with another cipher, the way a synchronisation copies it (in pieces,
// through both ciphers, never whole in memory and never through a file).
//
//   attachment-copy [--size MB] [--folder DIR] [--cache-pages N]
//
// Makes two new local databases in DIR (default: a temporary folder, removed afterwards), writes an
// attachment of MB megabytes (default 256) into the first from a generated stream, copies it into
// the second and reads the copy back through a hash. Prints the size, the pieces, the time, the
// resident memory before the copy and the peak of the process during it (the kernel's high-water
// mark, reset just before), against the limit of 64 MB. Exits with status 1 when the copy differs
// from what was written.
//
// Most of the process's memory is not the copy's: the libraries, the database engine and each
// database's page cache, which fills up to its size (2048 pages of 8 KB by default) with whatever
// pages a run touches. --cache-pages N gives both databases a cache of N pages (the database's own
// setting, written with gfix) to show what the copy itself adds.

#include "db/DatabaseEncipherer.h"
#include "db/FirebirdClient.h"
#include "db/NewDatabase.h"
#include "db/TDB.h"
#include "items/TAttachmentList.h"
#include "shell/ErrorText.h"
#include "shell/KivoError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstring>
#include <optional>

using namespace kivo;

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;
constexpr int64_t kPeakLimit = 64 * kMegabyte;
constexpr int64_t kOwner = 1001;

// Pseudo-random bytes of a given length, hashed as they are read.
class GeneratedBytes : public QIODevice {
public:
    explicit GeneratedBytes(int64_t size) : left_(size) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    QByteArray digest() const { return hash_.result(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 count = std::min<qint64>(maxSize, left_);
        for (qint64 i = 0; i < count; ++i) {
            state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
            data[i] = char(state_ >> 56);
        }
        hash_.addData(QByteArrayView(data, count));
        left_ -= count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int64_t left_;
    uint64_t state_ = 88172645463325252ULL;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
};

// Hashes what is written to it.
class HashingSink : public QIODevice {
public:
    HashingSink() { open(QIODevice::WriteOnly); }
    QByteArray digest() const { return hash_.result(); }
    int64_t written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override {
        hash_.addData(QByteArrayView(data, size));
        written_ += size;
        return size;
    }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    int64_t written_ = 0;
};

// A line of /proc/self/status ("VmHWM", "VmRSS") in bytes.
int64_t statusBytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> words = line.simplified().split(' ');
            return words.size() >= 2 ? words[1].toLongLong() * 1024 : -1;
        }
    }
    return -1;
}

// Starts the high-water mark of the resident memory afresh (Linux 4.0 and later).
bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void makeDatabase(TDB& db, const QString& path, TABSCryptoAlgorithm cipher, int cachePages) {
    CreateNewDatabase(DatabaseDescriptor(path), {}, {},
                      [cipher](TDB& fresh) { EncipherDatabase(fresh, QStringLiteral("bench password"), cipher); });
    if (cachePages > 0) {
        const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
        if (gfix.isEmpty())
            throw EKivoError(QStringLiteral("--cache-pages needs Firebird's gfix"));
        QProcess tool;
        tool.start(gfix, {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-buffers"),
                          QString::number(cachePages), path});
        if (!tool.waitForFinished() || tool.exitCode() != 0)
            throw EKivoError(QStringLiteral("gfix could not set the page cache: ") +
                             QString::fromLocal8Bit(tool.readAllStandardError()));
    }
    db.Open(DatabaseDescriptor(path));
    db.SetPassword("bench password", cipher);
    db.ExecWriteSQL(
        1, QStringLiteral("insert into Contacts (idContact,ReadAccess,WriteAccess) values(%1,-1,-1)").arg(kOwner),
        /*inTransaction=*/false);
}

QString megabytes(int64_t bytes) {
    return QString::number(double(bytes) / double(kMegabyte), 'f', 1) + QStringLiteral(" MB");
}

int run(int64_t size, const QString& folder, int cachePages) {
    QTextStream out(stdout);
    fb::prepareEmbeddedEngine();
    TDB source;
    TDB target;
    makeDatabase(source, QDir(folder).filePath(QStringLiteral("source.kivo")), TABSCryptoAlgorithm::craRijndael_256,
                 cachePages);
    makeDatabase(target, QDir(folder).filePath(QStringLiteral("target.kivo")), TABSCryptoAlgorithm::craTwofish_128,
                 cachePages);

    GeneratedBytes generated(size);
    {
        TAttachmentList list(source, kOwner);
        TAttachment* original = list.AddNew();
        original->SetFileName(QStringLiteral("large.bin"));
        original->StoreDataFromStream(generated, /*InTransaction=*/false);
    }

    TAttachmentList from(source, kOwner);
    from.Load(/*LoadData=*/false);
    TAttachmentList to(target, kOwner);
    TAttachment* copy = to.AddNew();
    copy->SetStoredName(from[0]->StoredName());
    copy->SetLastChanged(from[0]->LastChanged());

    const int64_t before = statusBytes("VmRSS:");
    const bool peakReset = resetPeak();
    int pieces = 0;
    QElapsedTimer timer;
    timer.start();
    from[0]->StoreDataToAttachment(*copy, /*InTransaction=*/false, [&](int64_t, int64_t) {
        ++pieces;
        return true;
    });
    const qint64 elapsed = timer.elapsed();
    const int64_t peak = statusBytes("VmHWM:");

    TAttachmentList reread(target, kOwner);
    reread.Load(/*LoadData=*/false);
    HashingSink sink;
    reread[0]->StoreDataToStream(sink);
    const bool equal = sink.digest() == generated.digest() && sink.written() == size;

    out << "attachment " << megabytes(size) << " copied in " << pieces << " pieces of " << megabytes(kBlobPieceSize)
        << " in " << QString::number(double(elapsed) / 1000.0, 'f', 1) << " s ("
        << QString::number(double(size) / double(kMegabyte) / (double(std::max<qint64>(elapsed, 1)) / 1000.0), 'f', 0)
        << " MB/s), AES-256 to Twofish-128\n";
    out << "page cache of each database: "
        << (cachePages > 0 ? QString::number(cachePages) + QStringLiteral(" pages") : QStringLiteral("the default"))
        << "\n";
    out << "resident memory before the copy " << megabytes(before) << ", peak during the copy ";
    if (peakReset)
        out << megabytes(peak) << " (" << (peak < kPeakLimit ? "below" : "NOT below") << " the limit of "
            << megabytes(kPeakLimit) << ")\n";
    else
        out << "unknown (no /proc/self/clear_refs)\n";
    out << "copy read back: " << (equal ? "equal" : "DIFFERENT") << "\n";
    out.flush();
    return equal ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int64_t size = 256 * kMegabyte;
    QString folder;
    int cachePages = 0;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            size = args[++i].toLongLong() * kMegabyte;
        } else if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == QLatin1String("--cache-pages") && i + 1 < args.size()) {
            cachePages = args[++i].toInt();
        } else {
            QTextStream(stderr) << "Usage: attachment-copy [--size MB] [--folder DIR] [--cache-pages N]\n";
            return 2;
        }
    }
    std::optional<QTemporaryDir> temporary;
    if (folder.isEmpty()) {
        temporary.emplace();
        folder = temporary->path();
    }
    try {
        return run(size, folder, cachePages);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "attachment-copy: " << errorText(e) << "\n";
        return 1;
    }
}
