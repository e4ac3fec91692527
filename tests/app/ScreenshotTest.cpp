// The main window drawn on a real X server: the test starts itself again under xvfb-run with the
// xcb platform, the second instance shows the window and saves a screenshot of the whole screen,
// and the first checks that the picture shows a window rather than an empty screen. The PNG stays
// in the build folder (tests/screenshots/main-window.png) for a person to look at.
//
// Skipped when neither xvfb-run nor a display is available.

#include "app/MainWindow.h"
#include "shell/DataPaths.h"
#include "shell/LangStr.h"
#include "shell/LocaleId.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QWindow>

namespace {

const char kOutputVariable[] = "KIVO_SCREENSHOT_OUT";
const char kTestName[] = "ScreenshotTest.MainWindowUnderXvfbIsNotBlank";

// Lets the event loop run for a while (the window manager-less X server needs a moment to map and
// paint the window).
void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The second instance: show the window as a user would see it and save the screen.
void renderAndSave(const QString& output) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "the screenshot needs a real X server";
    kivo::Settings() = kivo::TSettings();
    kivo::InitLang(kivo::programDataFolder(), kivo::kEnglishUnitedStatesLocaleId);
    kivo::TDatabaseSettings& first = kivo::Settings().Database[0];
    first.LocDBFile = "/home/anna/Documents/personal.kivo";
    kivo::TDatabaseSettings& second = kivo::Settings().Database[1];
    second.DBType = 1;
    second.Server = "dbhost.example.org";
    second.NetFile = "/srv/kivo/team.kivo";
    second.NetLogin = "ANNA";

    kivo::MainWindow window;
    window.show();
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(window.windowHandle() && window.windowHandle()->isExposed());
    processEventsFor(500);

    const QPixmap screen = window.screen()->grabWindow(0);
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(QFileInfo(output).absolutePath());
    ASSERT_TRUE(screen.save(output, "PNG"));
}

TEST(ScreenshotTest, MainWindowUnderXvfbIsNotBlank) {
    const QString childOutput = qEnvironmentVariable(kOutputVariable);
    if (!childOutput.isEmpty()) {
        renderAndSave(childOutput);
        return;
    }

    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    const bool display = qEnvironmentVariableIsSet("DISPLAY");
    if (xvfbRun.isEmpty() && !display)
        GTEST_SKIP() << "neither xvfb-run nor a display is available";

    const QString output = QCoreApplication::applicationDirPath() + "/screenshots/main-window.png";
    QFile::remove(output);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kOutputVariable, output);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // The second instance must not read or write the settings of the person running the tests.
    environment.insert("XDG_CONFIG_HOME", QDir::tempPath() + "/kivo-screenshot-config");

    const QString self = QCoreApplication::applicationFilePath();
    const QStringList testArguments = {"--gtest_filter=" + QString(kTestName)};
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (!xvfbRun.isEmpty())
        child.start(xvfbRun, QStringList{"-a", "-s", "-screen 0 1024x768x24", self} + testArguments);
    else
        child.start(self, testArguments);
    ASSERT_TRUE(child.waitForStarted(30000));
    ASSERT_TRUE(child.waitForFinished(180000)) << "the window under Xvfb did not finish";
    const QString log = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << log.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << log.toStdString();

    QImage image(output);
    ASSERT_FALSE(image.isNull()) << "no screenshot at " << output.toStdString() << "\n" << log.toStdString();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // An empty X screen is one colour; a window with frames, fields and antialiased text has many,
    // and covers a good part of the screen with something other than the background.
    QSet<QRgb> colours;
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        background = qMax(background, it.value());
    EXPECT_GT(counts.size(), 30) << "too few colours for a drawn window";
    EXPECT_LT(background, image.width() * image.height() * 9 / 10) << "the screen is mostly one colour";
}

}  // namespace
