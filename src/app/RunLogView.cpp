/*
 * Builds a modeless-looking text view from a run's log: the log is read once, in the constructor,
 * turned into lines and joined into one read-only text. If reading fails, the reported problem is
 * the whole text.
 */
#include "app/RunLogView.h"

#include "app/AppTexts.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "sync/RunLogFile.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivo {

RunLogView::RunLogView(const QString& runId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RunLogView"));
    setWindowTitle(appText(LangText::RunLogTitle).arg(runId));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    QStringList lines;
    QString problem;
    if (const std::optional<TRunLogRecord> log = ReadRunLog(runId, problem)) {
        lines = RunLogText(*log);
        if (!log->skippedLines.empty()) {
            QStringList numbers;
            for (int n : log->skippedLines)
                numbers << QString::number(n);
            lines << QString()
                  << QStringLiteral("Lines skipped (not valid): %1").arg(numbers.join(QStringLiteral(", ")));
        }
    } else {
        lines << problem;
    }

    text_ = new QPlainTextEdit(lines.join(QLatin1Char('\n')), this);
    text_->setObjectName(QStringLiteral("LogText"));
    text_->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, so each log line stays one line on screen.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setMinimumSize(760, 420);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    // Without a text of its own the button keeps the label Qt gave it.
    if (const QString okText = GetLangStr(LangText::Ok); !okText.isEmpty())
        ok->setText(okText);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addWidget(buttons);
}

}  // namespace kivo
