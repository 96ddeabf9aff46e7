#include <QCursor>
#include <QDir>
#include <QHoverEvent>
#include <QFile>
#include <QImage>
#include <QMovie>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "KMain.h"
#include "KNetwork.h"
#include "MessageRecorder.h"
#include "TestMain.h"

class tst_KMain : public QObject {
    Q_OBJECT
private slots:
    void firstStart();
    void palette_data();
    void palette();
    void colourTable_data();
    void colourTable();
    void fontSize_data();
    void fontSize();
    void settingsApplyAtNextStart();
    void idleCheck();
    void autostart_data();
    void autostart();
    void soundFile_data();
    void soundFile();
    void burstOfAlertsPlaysOnce();
    void replacedSoundIsReadAgain();
    void noSoundOutputIsSaidOnce();
    void pictures_data();
    void pictures();
    void updatingAnimation();
    void hoverMoveAtTheCursor();
    void checkSettings_data();
    void checkSettings();
};

void tst_KMain::firstStart()
{
    QSettings settings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh"));
    QVERIFY(App->firstRun);
    QVERIFY(App->installId != 0);
    QCOMPARE(settings.value("InstallId").toUInt(), App->installId);
    QCOMPARE(settings.value("FirstRun").toBool(), false);
    QVERIFY(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Brimvale/"));
    QCOMPARE(App->dataPath, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Brimvale/Quillmesh");
    QVERIFY(QDir(App->dataPath).exists());
    QCOMPARE(QDir::searchPaths("languages"), QStringList{App->appDirPath + "/languages"});
}

void tst_KMain::palette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QPalette::ColorGroup>("group");
    QTest::addColumn<QPalette::ColorRole>("role");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("light window") << false << QPalette::Active << QPalette::Window << QColor("#EFEFEF");
    QTest::newRow("light disabled label") << false << QPalette::Disabled << QPalette::WindowText << QColor("#BEBEBE");
    QTest::newRow("light selected row") << false << QPalette::Active << QPalette::Highlight << QColor("#EB7846");
    QTest::newRow("light tool tip") << false << QPalette::Inactive << QPalette::ToolTipBase << QColor("#FFFFDC");
    QTest::newRow("light disabled highlighted text") << false << QPalette::Disabled << QPalette::HighlightedText << QColor("#FFFFFF");
    QTest::newRow("dark base") << true << QPalette::Active << QPalette::Base << QColor("#2A2A2A");
    QTest::newRow("dark disabled text") << true << QPalette::Disabled << QPalette::Text << QColor("#7F7F7F");
    QTest::newRow("dark selected row") << true << QPalette::Disabled << QPalette::Highlight << QColor("#EB7846");
    QTest::newRow("dark bright text") << true << QPalette::Active << QPalette::BrightText << QColor("#FF0000");
    QTest::newRow("dark link") << true << QPalette::Active << QPalette::Link << QColor("#2A82DA");
}

void tst_KMain::palette()
{
    QFETCH(bool, dark);
    QFETCH(QPalette::ColorGroup, group);
    QFETCH(QPalette::ColorRole, role);
    QFETCH(QColor, colour);
    App->darkMode = dark;
    App->applyPalette();
    QCOMPARE(QApplication::palette().color(group, role), colour);
    QCOMPARE(App->colors.palette.color(group, role), colour);
    QCOMPARE(App->colors.dark, dark);
    QCOMPARE(App->colors.blue, dark ? QColor("#5555DC") : QColor("#000080"));
    QCOMPARE(App->colors.orange, QColor("#EB7846"));
    QCOMPARE(App->styleSheet().size(), 150);
    QVERIFY(App->styleSheet().contains(dark ? "#7F7F7F" : "#ababab"));
    App->darkMode = false;
    App->applyPalette();
}

void tst_KMain::colourTable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QColor>("colour");
    const QList<QColor> light {Qt::white, Qt::black, QColor("#FBD387"), QColor("#FDF1D2"), QColor("#FFFF00"),
        QColor("#EB7846"), QColor("#C91B00"), QColor("#000080"), QColor("#28A100"), QColor("#373737"),
        QColor("#646464")};
    for (int entry = 0; entry < light.size(); ++entry) {
        QTest::addRow("light %d", entry) << false << entry << light.at(entry);
        QTest::addRow("dark %d", entry) << true << entry << (entry == 7 ? QColor("#5555DC") : light.at(entry));
    }
}

// The table's eleven colours, in their order, in both appearances.
void tst_KMain::colourTable()
{
    QFETCH(bool, dark);
    QFETCH(int, entry);
    QFETCH(QColor, colour);
    App->darkMode = dark;
    App->applyPalette();
    const utils::Colors& c = App->colors;
    const QList<QColor> table {c.white, c.black, c.lightOrange, c.cream, c.yellow, c.orange, c.red, c.blue, c.green,
        c.darkGrey, c.grey};
    QCOMPARE(table.at(entry), colour);
    App->darkMode = false;
    App->applyPalette();
}

void tst_KMain::fontSize_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("step");
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 3;
    QTest::newRow("3") << 3 << 6;
    QTest::newRow("5 is as 1") << 5 << 1;
}

void tst_KMain::fontSize()
{
    QFETCH(int, fontSize);
    QFETCH(int, step);
    // init() already applied the stored step, 1 by default.
    const qreal base = QApplication::font().pointSizeF() - 1;
    QFont f = QApplication::font();
    f.setPointSizeF(base);
    QApplication::setFont(f);
    App->fontSize = fontSize;
    App->applyFont();
    QCOMPARE(QApplication::font().pointSizeF(), base + step);
    f.setPointSizeF(base + 1);
    QApplication::setFont(f);
    App->fontSize = 1;
}

void tst_KMain::settingsApplyAtNextStart()
{
    const QColor window = QApplication::palette().color(QPalette::Window);
    _TMainGeneralSettings s = App->settings();
    s.darkMode = true;
    s.fontSize = 3;
    s.connectAtBoot = false;
    s.language = "french";
    App->setSettings(s);
    QSettings settings(QStringLiteral("Brimvale"), QStringLiteral("Quillmesh"));
    QCOMPARE(settings.value("DarkMode").toBool(), true);
    QCOMPARE(settings.value("FontSize").toInt(), 3);
    QCOMPARE(settings.value("ConnectAtBoot").toBool(), false);
    QCOMPARE(settings.value("Kernel/Language").toString(), QStringLiteral("french"));
    QCOMPARE(App->settings().language, QStringLiteral("french"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), window);
    // An empty language is no choice: the one stored stays for the next start.
    App->setSettings(_TMainGeneralSettings());
    QCOMPARE(App->settings().language, QStringLiteral("french"));
    App->GetSettings()->remove(QStringLiteral("Kernel/Language"));
    App->setSettings(_TMainGeneralSettings());
    QVERIFY(!App->GetSettings()->contains(QStringLiteral("Kernel/Language")));
}

void tst_KMain::idleCheck()
{
    QSignalSpy spy(App, &KMain::myStatusChanged);
    const QPoint still(40, 40);
    App->checkIdle(still);
    for (int i = 1; i < 180; ++i)
        App->checkIdle(still);
    QCOMPARE(spy.size(), 0);
    App->checkIdle(still);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QVERIFY(!App->userPresent);
    for (int i = 0; i < 10; ++i)
        App->checkIdle(still);
    QCOMPARE(spy.size(), 1);
    App->checkIdle(QPoint(41, 40));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QVERIFY(App->userPresent);
}

void tst_KMain::autostart_data()
{
    QTest::addColumn<bool>("configFolder");
    QTest::addColumn<QString>("appImage"); // null: variable unset
    QTest::addColumn<QString>("exec");     // empty: no entry written
    QTest::newRow("no APPIMAGE") << true << QString() << QString();
    QTest::newRow("no .config") << false << "/opt/Quillmesh.AppImage" << QString();
    QTest::newRow("plain path") << true << "/opt/Quillmesh.AppImage" << R"(Exec="/opt/Quillmesh.AppImage" -system:startup)";
    QTest::newRow("blanks and quotes") << true << R"(/home/a b/it's "my" app.AppImage)"
                                      << R"(Exec="/home/a b/it's \\"my\\" app.AppImage" -system:startup)";
    QTest::newRow("shell and field-code characters") << true << R"(/tmp/$HOME`x`\100%.AppImage)"
                                                     << R"(Exec="/tmp/\\$HOME\\`x\\`\\\\100%%.AppImage" -system:startup)";
    QTest::newRow("line break cannot add keys") << true << "/tmp/a\nHidden=true.AppImage"
                                                << R"(Exec="/tmp/a\nHidden=true.AppImage" -system:startup)";
}

void tst_KMain::autostart()
{
    QFETCH(bool, configFolder);
    QFETCH(QString, appImage);
    QFETCH(QString, exec);
    const QDir home = QDir::home();
    QDir(home.filePath(".config")).removeRecursively();
    if (configFolder)
        QVERIFY(home.mkpath(".config"));
    if (appImage.isNull())
        qunsetenv("APPIMAGE");
    else
        qputenv("APPIMAGE", appImage.toUtf8());
    App->LaunchAtStartup();
    qunsetenv("APPIMAGE");

    QFile entry(home.filePath(".config/autostart/quillmesh.desktop"));
    QCOMPARE(entry.exists(), !exec.isEmpty());
    if (exec.isEmpty())
        return;
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split('\n');
    QCOMPARE(lines.size(), 10); // nine lines, each ended by a line feed
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QCOMPARE(lines.at(4), exec);

    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start("desktop-file-validate", {entry.fileName()});
    QVERIFY(validate.waitForFinished(10000));
    const QByteArray report = validate.readAll();
    QVERIFY2(validate.exitCode() == 0 && !report.contains("error"), report.constData());
}

void tst_KMain::soundFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("name") << "bell" << "/sounds/bell.wav";
    QTest::newRow("name with a dot") << "beep.ogg" << "/sounds/beep.ogg";
}

void tst_KMain::soundFile()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(KMain::soundFile(name), App->appDirPath + file);
}

// Alerts that come together (a contact's burst of messages) are heard as one sound, of one
// player; the next alert after the burst plays again.
void tst_KMain::burstOfAlertsPlaysOnce()
{
    const QString bell = KMain::soundFile(QStringLiteral("bell"));
    QSignalSpy played(App, &KMain::soundPlayed);
    for (int alert = 0; alert < 20; ++alert)
        App->playSoundFile(bell);
    QCOMPARE(played.size(), 1);
    QTest::qWait(KMain::SOUND_BURST_MS + 50);
    App->playSoundFile(bell);
    QCOMPARE(played.size(), 2);
    int players = 0;
    for (const QSoundEffect* effect : App->findChildren<QSoundEffect*>())
        players += effect->source() == QUrl::fromLocalFile(bell);
    // Without a sound output (Xvfb, a server) there is nothing to play on.
    QCOMPARE(players, KMain::hasSoundOutput() ? 1 : 0);
}

// A sound file replaced while the program runs (the options copy a new chat alert over the old)
// is read again by its next play; one left as it is keeps its player.
void tst_KMain::replacedSoundIsReadAgain()
{
    QTemporaryDir folder;
    const QString alert = folder.filePath(QStringLiteral("chatpublic.wav"));
    const QString sounds = qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/sounds/");
    QVERIFY(QFile::copy(sounds + QStringLiteral("bell.wav"), alert));
    const auto loaded = [](QSoundEffect* player) {
        QTest::qWaitFor([player] { return player->status() != QSoundEffect::Loading && player->status() != QSoundEffect::Null; });
        return player->status();
    };
    QPointer<QSoundEffect> first = App->soundPlayer(alert);
    QCOMPARE(loaded(first), QSoundEffect::Ready);
    QCOMPARE(App->soundPlayer(alert), first.data());
    // Something that is no sound at all: a player that read it cannot load it.
    QFile file(alert);
    const QByteArray noSound = QByteArray("not a sound ").repeated(100);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(noSound) == noSound.size());
    file.close();
    QSoundEffect* second = App->soundPlayer(alert);
    QVERIFY(!first);
    QCOMPARE(loaded(second), QSoundEffect::Error);
    QVERIFY(QFile::remove(alert) && QFile::copy(sounds + QStringLiteral("beep.wav"), alert));
    QCOMPARE(loaded(App->soundPlayer(alert)), QSoundEffect::Ready);
}

// A machine without a sound output hears of it in one short line in the whole run, without the
// place in the code, however many sounds are played; the multimedia library's own complaints stay
// debug messages.
void tst_KMain::noSoundOutputIsSaidOnce()
{
    MessageRecorder recorder;
    // Sounds that no other test plays, each of a player of its own.
    for (const char* name : {"downloadcompleted", "beep"})
        App->playSoundFile(qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/sounds/%1.wav").arg(QLatin1String(name)));
    // A player has said what it has to say once it has loaded its sound.
    const auto loaded = [] {
        const QList<QSoundEffect*> players = App->findChildren<QSoundEffect*>();
        return std::none_of(players.cbegin(), players.cend(),
                            [](const QSoundEffect* effect) { return effect->status() == QSoundEffect::Loading; });
    };
    QTRY_VERIFY(loaded());
    const QList<MessageRecorder::Message> warnings = recorder.warnings();
    // Said already in this run when an earlier test played a sound.
    QVERIFY(warnings.size() <= 1);
    for (const MessageRecorder::Message& warning : warnings)
        QVERIFY2(!warning.context && warning.text.size() <= 100, qPrintable(warning.text));
}

void tst_KMain::pictures_data()
{
    QTest::addColumn<QString>("resource");
    for (const char* name : {"closed", "opened", "away", "privatemsg", "publicmsg"})
        QTest::newRow(name) << QStringLiteral(":/tray/%1_16x16.png").arg(name);
}

void tst_KMain::pictures()
{
    QFETCH(QString, resource);
    const QImage picture(resource);
    QCOMPARE(picture.size(), QSize(16, 16));
    QVERIFY(picture.hasAlphaChannel());
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += qAlpha(picture.pixel(x, y)) == 255;
    QVERIFY2(opaque > 10, qPrintable(QString::number(opaque)));
    QCOMPARE(qAlpha(picture.pixel(0, 15)), 0); // corners stay see-through in the tray
}

void tst_KMain::updatingAnimation()
{
    QVERIFY(App->updatingMovie);
    QCOMPARE(App->updatingMovie->state(), QMovie::Running);
    QMovie movie(QStringLiteral(":/icons/updating_16x16.gif"));
    QVERIFY(movie.isValid());
    QCOMPARE(movie.frameCount(), 8);
    QList<QImage> frames;
    for (int i = 0; i < movie.frameCount(); ++i) {
        QVERIFY(movie.jumpToFrame(i));
        const QImage frame = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(frame.size(), QSize(16, 16));
        QCOMPARE(qAlpha(frame.pixel(8, 8)), 0);     // the middle of the ring is empty
        QCOMPARE(qAlpha(frame.pixel(8, 3)), 255);   // the top dot is always drawn
        QVERIFY(!frames.contains(frame));
        frames.append(frame);
    }
}

// A view whose content moved under the pointer asks for a hover move to highlight the row now
// under it: one comes, at the pointer, unless the view is hidden.
void tst_KMain::hoverMoveAtTheCursor()
{
    struct Watcher : QWidget {
        QList<QPointF> moves;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::HoverMove)
                moves.append(static_cast<QHoverEvent*>(e)->position());
            return QWidget::event(e);
        }
    } widget;
    widget.setGeometry(100, 100, 200, 200);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCursor::setPos(150, 170);
    widget.moves.clear();
    App->postHoverMove(&widget);
    QTRY_VERIFY(!widget.moves.isEmpty());
    QCOMPARE(widget.moves.last(), QPointF(widget.mapFromGlobal(QCursor::pos())));

    // Asked for many times in a turn (a row at a time of many), one move comes, where the
    // pointer is by then; asked for again later, another.
    widget.moves.clear();
    for (int i = 0; i < 100; ++i)
        App->postHoverMove(&widget);
    QCursor::setPos(160, 180);
    QTRY_VERIFY(!widget.moves.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(widget.moves, QList<QPointF>{QPointF(widget.mapFromGlobal(QCursor::pos()))});
    App->postHoverMove(&widget);
    QTRY_COMPARE(widget.moves.size(), 2);

    // A hidden widget gets none, hidden before it asks or before the move comes; shown, it does.
    widget.moves.clear();
    widget.hide();
    App->postHoverMove(&widget);
    QCoreApplication::processEvents();
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    App->postHoverMove(&widget);
    widget.hide();
    QCoreApplication::processEvents();
    QCOMPARE(widget.moves.size(), 0);
    widget.show();
    App->postHoverMove(&widget);
    QTRY_COMPARE(widget.moves.size(), 1);
}

void tst_KMain::checkSettings_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("logged");
    QTest::newRow("no group open, none expected") << false << "" << false;
    QTest::newRow("a group open, none expected") << false << "7" << true;
    QTest::newRow("the user's group expected, none signed in") << true << "" << true;
}

// The check of the session's settings store only logs where the store stands against where it is
// expected: in no group, or in the signed-in user's.
void tst_KMain::checkSettings()
{
    QFETCH(bool, check);
    QFETCH(QString, group);
    QFETCH(bool, logged);
    QSettings* store = App->network->GetSettings();
    QVERIFY(store->group().isEmpty());
    if (!group.isEmpty())
        store->beginGroup(group);
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.append(text); });
    KMain::checkSettings(check);
    qInstallMessageHandler(previous);
    if (!group.isEmpty())
        store->endGroup();
    QCOMPARE(lines.filter(QRegularExpression("^ASSERT: condition ")).size(), logged ? 1 : 0);
}

QUILLMESH_TEST_MAIN(tst_KMain)
#include "tst_KMain.moc"
