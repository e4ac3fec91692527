#pragma once
// The log of one run, as a person reads it (sync/RunLogFile.h RunLogText): its databases and
// options, every write with the stored values it replaced, and its summary, in a read-only text
// window. A log that is gone or unreadable says so in the window; lines of the log that are not
// valid are named at the end. Main thread only.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace kivo {

class RunLogView : public QDialog {
    Q_OBJECT
public:
    // The log of `runId` in the run log folder.
    explicit RunLogView(const QString& runId, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return text_; }

private:
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace kivo
