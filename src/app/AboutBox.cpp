/*
 * Builds a modal dialog in two stages: the constructor creates and lays out the widgets once, then
 * updateTexts() fills in their texts and links and can run again later. The labels it refills are
 * kept as members, while the OK button carries a language tag instead. ShowAboutForm() takes one
 * such dialog from creation to closing.
 */
#include "app/AboutBox.h"

#include "app/AppIcon.h"
#include "app/ExternalLinks.h"
#include "app/LangWidgets.h"
#include "app/LinkLabel.h"
#include "shell/LangStr.h"
#include "shell/LangTexts.h"
#include "shell/ProgramVersion.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kivo {

AboutForm::AboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconImg"));
    icon->setPixmap(applicationPixmap(64));
    icon->setAlignment(Qt::AlignTop);

    nameLab_ = new QLabel(this);
    nameLab_->setObjectName(QStringLiteral("NameLab"));
    QFont bold = nameLab_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    nameLab_->setFont(bold);

    translatorLab_ = new LinkLabel(this);
    translatorLab_->setObjectName(QStringLiteral("TranslatorLab"));
    webLab_ = new LinkLabel(this);
    webLab_->setObjectName(QStringLiteral("WebLab"));
    mailLab_ = new LinkLabel(this);
    mailLab_->setObjectName(QStringLiteral("MailLab"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OKBtn"));
    setLangTag(ok, LangText::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(nameLab_);
    texts->addSpacing(6);
    texts->addWidget(translatorLab_);
    texts->addSpacing(6);
    texts->addWidget(webLab_);
    texts->addWidget(mailLab_);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The window follows the layout's size hint and cannot be resized by hand, so it adapts when
    // updateTexts() puts in longer or shorter texts.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    updateTexts();
}

// A title of exactly 15 characters still gets the long word; the short form starts at 16.
QString AboutForm::nameText(const QString& applicationTitle) {
    return applicationTitle + (applicationTitle.size() > 15 ? QStringLiteral("  v. ") : QStringLiteral("  Version ")) +
           QLatin1String(ProgramVersion);
}

void AboutForm::updateTexts() {
    const QString title = QApplication::applicationDisplayName();
    setWindowTitle(title);
    SetLangStr(this);
    nameLab_->setText(nameText(title));
    // The index is checked against the list before use; outside it, the translator's label is
    // emptied and hidden, so no earlier translator stays on show. A language without a
    // translator's name hides the label too.
    const int current = CurrentLanguage();
    if (current >= 0 && current < Languages().size()) {
        const TLanguage& language = Languages().at(current);
        translatorLab_->setLink(language.TranslatorName, language.TranslatorURL);
        translatorLab_->setVisible(!language.TranslatorName.isEmpty());
    } else {
        translatorLab_->setLink({}, {});
        translatorLab_->hide();
    }
    webLab_->setLink(makerWebUrl(), makerWebUrl());
    // The label shows the bare address, without the seven characters of "mailto:", but the link
    // keeps them.
    mailLab_->setLink(makerMailUrl().mid(QStringLiteral("mailto:").size()), makerMailUrl());
}

// Returns only once the dialog is closed; the form and its child widgets are then destroyed.
void ShowAboutForm(QWidget* parent) {
    AboutForm form(parent);
    form.exec();
}

}  // namespace kivo
