// The Qt user interface: message boxes with the language's button texts and the answers they
// give, and whether the main window counts as visible.

#include "app/QtUserInterface.h"
#include "shell/LangStr.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

using namespace kivo;

namespace {

// Works with the language files from the source data folder, not with small test files. The
// expected button texts are therefore fetched by number instead of being written out.
class MessageDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings() = TSettings();
        InitLang(KIVO_SOURCE_DATA_DIR, 0x0409);
        // These texts must not be empty, because answer() takes an empty text to mean that no
        // button is pressed. Text 27 has several parts: part 0 is Yes, part 1 is No.
        ASSERT_FALSE(GetLangStr(10).isEmpty());
        ASSERT_FALSE(GetLangSubStr(27, 1).isEmpty());
    }

    // Shows a message and presses the button whose text is `press`; returns the answer and
    // records the buttons' texts and the box's look.
    MessageResult answer(MessageButtons buttons, const QString& press) {
        // showMessage() blocks until the box is answered, so the press is queued first and runs
        // while the box is open.
        QTimer::singleShot(0, [this, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shownText_ = box->text();
            shownTitle_ = box->windowTitle();
            shownIcon_ = box->icon();
            buttonTexts_.clear();
            for (QAbstractButton* b : box->buttons())
                buttonTexts_ << b->text();
            // A second pass, so that the texts of all buttons are recorded before a click closes
            // the box.
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == press) {
                    b->click();
                    return;
                }
            }
            // Reached when no button has the text, as with an empty `press`. It closes the box the
            // way Escape does, and it keeps a wrong text from leaving the test waiting forever.
            box->reject();
        });
        // The carriage return separates lines in the program's messages; the box is expected to
        // show it as a line feed.
        return ui_.showMessage("Caption", "First line\rSecond line", MessageIcon::Error, buttons);
    }

    QtUserInterface ui_;
    QString shownText_;
    QString shownTitle_;
    QMessageBox::Icon shownIcon_ = QMessageBox::NoIcon;
    QStringList buttonTexts_;
};

TEST_F(MessageDialogTest, ButtonsCarryTheLanguageTextsAndAnswerAsPressed) {
    EXPECT_EQ(answer(MessageButtons::OkCancel, GetLangStr(11)), MessageResult::Cancel);
    EXPECT_EQ(shownTitle_, "Caption");
    EXPECT_EQ(shownText_, "First line\nSecond line");
    EXPECT_EQ(shownIcon_, QMessageBox::Critical);
    // The order of the buttons differs between platforms, so both lists are sorted before they are
    // compared.
    buttonTexts_.sort();
    QStringList expected{GetLangStr(10), GetLangStr(11)};
    expected.sort();
    EXPECT_EQ(buttonTexts_, expected);

    EXPECT_EQ(answer(MessageButtons::OkCancel, GetLangStr(10)), MessageResult::Ok);
    EXPECT_EQ(answer(MessageButtons::YesNo, GetLangSubStr(27, 0)), MessageResult::Yes);
    EXPECT_EQ(answer(MessageButtons::YesNo, GetLangSubStr(27, 1)), MessageResult::No);
    EXPECT_EQ(answer(MessageButtons::Ok, GetLangStr(10)), MessageResult::Ok);
}

TEST_F(MessageDialogTest, EscapeAnswersTheCautiousWay) {
    // The empty text matches no button, so the box is rejected. For Yes and No, which has no
    // Cancel button, this has to count as No.
    EXPECT_EQ(answer(MessageButtons::OkCancel, QString()), MessageResult::Cancel);
    EXPECT_EQ(answer(MessageButtons::YesNo, QString()), MessageResult::No);
}

TEST_F(MessageDialogTest, MainWindowCountsOnlyWhileShown) {
    EXPECT_FALSE(ui_.mainWindowVisible());
    {
        QMainWindow window;
        // Registering the window is not enough: it counts only once it has been shown.
        ui_.setMainWindow(&window);
        EXPECT_FALSE(ui_.mainWindowVisible());
        window.show();
        EXPECT_TRUE(ui_.mainWindowVisible());
    }
    EXPECT_FALSE(ui_.mainWindowVisible());  // destroyed first: no dangling window
}

}  // namespace
