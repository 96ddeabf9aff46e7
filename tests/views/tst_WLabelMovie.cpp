/*
 * Drives a picture widget through scaling, cross-fading, painting and user input by mouse, drag
 * and drop, clipboard, menu and file dialog. Before a test, init shows a new read-only widget of
 * 81 by 81; afterwards cleanup deletes it and empties the clipboard, so neither fades nor
 * clipboard contents carry over. Input arrives as events built by hand, and results are read from
 * signals, grabbed pixels and the widget's state. The temporary folder and the application
 * settings outlive a single test, so file names and the stored folder need care.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QMovie>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QTimer>
#include <QToolButton>

#include "KMain.h"
#include "KNetwork.h"
#include "KStyle.h"
#include "TestMain.h"
#include "utils/resources.h"
#include "views/WLabelMovie.h"

namespace {
// A picture whose left or top band is red and the rest blue.
QImage banded(int w, int h, bool vertical)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((vertical ? x : y) < 50)
                image.setPixelColor(x, y, Qt::red);
    return image;
}

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The threshold of 100 lets a faint trace of red pass, such as smooth scaling may blend in at an
// edge.
bool holdsRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 100)
                return true;
    return false;
}

// At 40 by 40 the picture covers the middle of the 81 by 81 widget, which is why tests can read
// its colour at pixel (40, 40).
QByteArray png(QColor colour)
{
    return utils::pngBytes(filled(40, 40, colour));
}

// The format is given as PNG whatever the name ends in, so fileToImage can write a picture under a
// .txt name.
QString writePicture(const QString& folder, const QString& name, QColor colour)
{
    const QString path = folder + QLatin1Char('/') + name;
    filled(20, 20, colour).save(path, "PNG");
    return path;
}

// The caller owns the result. Tests that just point an event at it keep it in a unique_ptr, while
// those that hand it to the clipboard must not delete it, as the clipboard takes ownership. The
// files need not exist, since only addresses are built.
QMimeData* urls(const QStringList& files)
{
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const QString& file : files)
        list << QUrl::fromLocalFile(file);
    data->setUrls(list);
    return data;
}
} // namespace

class tst_WLabelMovie : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cropToTheBox_data();
    void cropToTheBox();
    void smallPictures();
    void boxWithoutArea_data();
    void boxWithoutArea();
    void framedPictureReachesTheDecoration();
    void borderStyle();
    void sameBytesTwice();
    void crossFade();
    void hiddenSwitchesAtOnce();
    void painting_data();
    void painting();
    void readOnlyIgnoresTheUser();
    void editableTakesPictures();
    void resetButton();
    void clipboardOffers_data();
    void clipboardOffers();
    void pasteFromTheClipboard();
    void addressOfNoFileReadsNothing();
    void fileToImage();
    void browseRemembersTheFolder();

private:
    WLabelMovie* m_picture = nullptr;
    // Shared by the tests of this object and removed with it, so a file written by one test is
    // still there for the next.
    QTemporaryDir m_dir;
};

void tst_WLabelMovie::init()
{
    m_picture = new WLabelMovie(THUMBNAILBORDER_NONE, nullptr);
    // An odd side gives an exact middle pixel: columns 0 to 80 have 40 at the centre.
    m_picture->setFixedSize(81, 81);
    m_picture->show();
    // The widget must be visible before a picture is set, because a hidden one skips the
    // cross-fade.
    QVERIFY(QTest::qWaitForWindowActive(m_picture));
}

void tst_WLabelMovie::cleanup()
{
    delete m_picture;
    QApplication::clipboard()->clear();
}

void tst_WLabelMovie::cropToTheBox_data()
{
    QTest::addColumn<QImage>("image");
    // The band is 50 pixels deep to match the part that is cut off: a 400 by 300 picture has its
    // centred square start at (400 - 300) / 2 = 50, so a correct crop starts just past the red. A
    // crop from the left edge would keep it.
    QTest::newRow("wide: the centred square from x 50") << banded(400, 300, true);
    QTest::newRow("high: the centred square from y 50") << banded(300, 400, false);
}

void tst_WLabelMovie::cropToTheBox()
{
    QFETCH(QImage, image);
    // The two images share their pixels until one is written to. A write to the argument would
    // detach it and leave this copy as the reference.
    const QImage copy = image;
    const QImage result = WLabelMovie::transform(image, 81, 81, THUMBNAILBORDER_NONE);
    QCOMPARE(result.size(), QSize(81, 81));
    QVERIFY(!holdsRed(result));
    QCOMPARE(image, copy); // the argument is untouched
    QCOMPARE(WLabelMovie::transform(QPixmap::fromImage(image), QSize(81, 81), THUMBNAILBORDER_NONE).size(),
             QSize(81, 81));
}

void tst_WLabelMovie::smallPictures()
{
    // It fits the box, so without a border it comes back as it is, neither enlarged nor padded to
    // 81 by 81.
    const QImage small = filled(40, 30, Qt::red);
    QCOMPARE(WLabelMovie::transform(small, QSize(81, 81), THUMBNAILBORDER_NONE), small);
    // Styles 2 and 3 centre it on a box-sized canvas of the window colour before decorating.
    QImage canvas = filled(81, 81, QApplication::palette().color(QPalette::Window));
    // The offsets are the halved remainders, rounded down: (81 - 40) / 2 = 20 and (81 - 30) / 2 =
    // 25. One pixel more either way would fail the exact comparison below.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            canvas.setPixelColor(20 + x, 25 + y, Qt::red);
    QCOMPARE(WLabelMovie::transform(small, QRect(0, 0, 81, 81), THUMBNAILBORDER_AVATAR),
             KStyle::decorateImage(canvas, THUMBNAILBORDER_AVATAR, QSize(81, 81)));
    // A null picture stays null even with a style that would otherwise build a canvas for it.
    QVERIFY(WLabelMovie::transform(QImage(), 81, 81, THUMBNAILBORDER_AVATAR).isNull());
}

void tst_WLabelMovie::boxWithoutArea_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("border");
    // Walks the styles by number, so a style added between these two values is covered without a
    // new row. The number travels as an int and is cast back in the test.
    for (int border = THUMBNAILBORDER_NONE; border <= THUMBNAILBORDER_AVATAR; ++border) {
        const QByteArray style = QByteArray::number(border);
        QTest::newRow("wide picture, no height, style " + style) << banded(400, 300, true) << QSize(81, 0) << border;
        QTest::newRow("high picture, no width, style " + style) << banded(300, 400, false) << QSize(0, 81) << border;
        QTest::newRow("no box, style " + style) << banded(400, 300, true) << QSize(0, 0) << border;
        QTest::newRow("negative width, style " + style) << filled(40, 30, Qt::red) << QSize(-5, 81) << border;
    }
}

// A box of no width or height (a widget laid out to nothing) holds no picture, whatever the
// picture and the style.
void tst_WLabelMovie::boxWithoutArea()
{
    QFETCH(QImage, image);
    QFETCH(QSize, box);
    QFETCH(int, border);
    QVERIFY(WLabelMovie::transform(image, box, ETHUMBNAILBORDER(border)).isNull());
    QVERIFY(WLabelMovie::transform(QPixmap::fromImage(image), box, ETHUMBNAILBORDER(border)).isNull());

    // Painting into such a box draws nothing.
    m_picture->setBorderStyle(ETHUMBNAILBORDER(border));
    m_picture->setPixmap(QPixmap::fromImage(image));
    // Ends the fade, so that a picture wrongly drawn would show at full strength rather than be
    // missed as transparent.
    m_picture->abortTransition();
    QImage canvas = filled(81, 81, Qt::white);
    QPainter painter(&canvas);
    QRect target(QPoint(0, 0), box);
    QRect place;
    m_picture->drawMovie(target, painter, &place, true);
    // The painter must finish before the canvas is read, or its drawing might not have reached the
    // image yet.
    painter.end();
    QCOMPARE(canvas, filled(81, 81, Qt::white));
}

void tst_WLabelMovie::framedPictureReachesTheDecoration()
{
    // Cropping would be plain to see here: the centred 81 columns start at (1000 - 81) / 2 = 459,
    // far from the red band. The framed style must hand the whole strip to the decoration.
    const QImage strip = banded(1000, 81, true);
    QCOMPARE(WLabelMovie::transform(strip, 81, 81, THUMBNAILBORDER_FRAMED),
             KStyle::decorateImage(strip, THUMBNAILBORDER_FRAMED, QSize(81, 81)));
}

void tst_WLabelMovie::borderStyle()
{
    m_picture->setBorderStyle(THUMBNAILBORDER_AVATAR);
    // A value outside the known styles is ignored, and the earlier style stays.
    m_picture->setBorderStyle(ETHUMBNAILBORDER(7));
    QCOMPARE(m_picture->borderStyle(), THUMBNAILBORDER_AVATAR);
}

void tst_WLabelMovie::sameBytesTwice()
{
    m_picture->setMovie(png(Qt::red), QByteArray());
    // Brings the fade to 1 first, so a fade restarted by the second call would show as 0.
    m_picture->abortTransition();
    QMovie* movie = m_picture->movie();
    // These bytes are encoded afresh, so they match the first ones by content and not by being the
    // same object. The same movie pointer shows that nothing was rebuilt.
    m_picture->setMovie(png(Qt::red), QByteArray());
    QCOMPARE(m_picture->movie(), movie);
    QCOMPARE(m_picture->fade(), 1.0);
    // Empty bytes on an empty widget change nothing either.
    WLabelMovie empty;
    empty.setMovie(QByteArray(), QByteArray());
    QVERIFY(empty.isEmpty());
}

void tst_WLabelMovie::crossFade()
{
    m_picture->setMovie(png(Qt::red), QByteArray());
    // Read before control returns to the event loop, so the fade has had no chance to advance. The
    // QTRY macros below run the loop and let it proceed.
    QCOMPARE(m_picture->fade(), 0.0);
    QTRY_COMPARE(m_picture->fade(), 1.0);
    m_picture->setMovie(png(Qt::blue), QByteArray());
    QCOMPARE(m_picture->fade(), 0.0);
    // The wide range leaves room for coarse polling. The grab follows at once, before a timer can
    // carry the fade on.
    QTRY_VERIFY(m_picture->fade() > 0.25 && m_picture->fade() < 0.75);
    // Midway both pictures show: red fading out under blue fading in.
    const QColor middle = m_picture->grab().toImage().pixelColor(40, 40);
    QVERIFY(middle.red() > 40 && middle.blue() > 40);
    QTRY_COMPARE(m_picture->fade(), 1.0);
    QCOMPARE(m_picture->grab().toImage().pixelColor(40, 40), QColor(Qt::blue));
    // Empty bytes clear a widget that holds a picture, and it counts as empty straight away.
    m_picture->setMovie(QByteArray(), QByteArray());
    QVERIFY(m_picture->isEmpty());
}

void tst_WLabelMovie::hiddenSwitchesAtOnce()
{
    m_picture->hide();
    m_picture->setMovie(png(Qt::green), "PNG");
    QCOMPARE(m_picture->fade(), 1.0);
    // The movie is loaded while hidden but does not play until the widget is shown.
    QCOMPARE(m_picture->movie()->state(), QMovie::Paused);
    m_picture->show();
    QCOMPARE(m_picture->movie()->state(), QMovie::Running);
    QCOMPARE(m_picture->grab().toImage().pixelColor(40, 40), QColor(Qt::green));
}

void tst_WLabelMovie::painting_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("81, enabled") << 81 << true;
    QTest::newRow("32, enabled") << 32 << true;
    QTest::newRow("81, disabled") << 81 << false;
}

void tst_WLabelMovie::painting()
{
    QFETCH(int, size);
    QFETCH(bool, enabled);
    m_picture->setFixedSize(size, size);
    m_picture->setEnabled(enabled);
    // Half the widget's size leaves a margin all round: in 81 pixels the picture is 40 wide and
    // starts near 20, so pixel (1, 1) lies outside it.
    m_picture->setPixmap(QPixmap::fromImage(filled(size / 2, size / 2, Qt::red)));
    m_picture->abortTransition();
    const QImage image = m_picture->grab().toImage();
    // Centred: the middle holds the picture, the corners do not.
    const QColor middle = image.pixelColor(size / 2, size / 2);
    // Pure red would differ from its green by 255 and fail the grey check. The limit of 230 also
    // rules out a near-white middle, which would mean that no picture was drawn.
    if (enabled)
        QCOMPARE(middle, QColor(Qt::red));
    else // the style's disabled look: grey
        QVERIFY(qAbs(middle.red() - middle.green()) < 40 && middle.red() < 230);
    QVERIFY(image.pixelColor(1, 1) != QColor(Qt::red));
}

void tst_WLabelMovie::readOnlyIgnoresTheUser()
{
    QVERIFY(m_picture->isReadOnly());
    // With reset allowed, read-only is the one thing left to keep the button hidden at the end.
    m_picture->setResetEnabled(true);
    QSignalSpy clicked(m_picture, &WLabelMovie::clicked);
    QTest::mouseClick(m_picture, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(clicked.size(), 0);
    // The events keep a bare pointer to this data, so it has to outlive them.
    std::unique_ptr<QMimeData> data(urls({"/tmp/a.png"}));
    QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(m_picture, &enter);
    QVERIFY(!enter.isAccepted());
    // Gives the menu something to paste, so its absence comes from read-only and not from an empty
    // clipboard.
    QApplication::clipboard()->setImage(filled(10, 10, Qt::red));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(40, 40), m_picture->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(m_picture, &menu);
    QVERIFY(!m_picture->findChild<QMenu*>());
    QEnterEvent hover(QPointF(40, 40), QPointF(40, 40), m_picture->mapToGlobal(QPointF(40, 40)));
    QApplication::sendEvent(m_picture, &hover);
    QVERIFY(!m_picture->findChild<QToolButton*>("reset")->isVisible());
}

void tst_WLabelMovie::editableTakesPictures()
{
    m_picture->setReadOnly(false);
    QSignalSpy clicked(m_picture, &WLabelMovie::clicked);
    QSignalSpy dropped(m_picture, &WLabelMovie::fileDropped);
    QTest::mouseClick(m_picture, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseClick(m_picture, Qt::RightButton, {}, QPoint(40, 40));
    // Both buttons were pressed, but the right one must not count as a click.
    QCOMPARE(clicked.size(), 1);

    for (const QStringList& files : {QStringList{"/tmp/a.png"}, QStringList{"/tmp/a.png", "/tmp/b.png"}}) {
        std::unique_ptr<QMimeData> data(urls(files));
        QDragEnterEvent enter(QPoint(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_picture, &enter);
        QCOMPARE(enter.isAccepted(), files.size() == 1);
        // The drop is sent even when the enter event was refused, so the drop handler has to turn
        // down two files by itself. One signal after both rounds shows that it did.
        QDropEvent drop(QPointF(40, 40), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(m_picture, &drop);
    }
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.first().first().toString(), QStringLiteral("/tmp/a.png"));

    // The context menu pastes a picture of the clipboard.
    QSignalSpy images(m_picture, &WLabelMovie::imageDropped);
    QApplication::clipboard()->setImage(filled(10, 10, Qt::red));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(40, 40), m_picture->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(m_picture, &menu);
    // The menu must open without blocking: sendEvent has to return while it is still up, and the
    // test then finds it among the widget's children.
    auto* popup = m_picture->findChild<QMenu*>();
    QVERIFY(popup);
    QCOMPARE(popup->actions().size(), 1);
    QCOMPARE(popup->actions().first()->text(), QStringLiteral("Paste image"));
    popup->actions().first()->trigger();
    QCOMPARE(images.size(), 1);
    popup->close();
}

void tst_WLabelMovie::resetButton()
{
    auto* reset = m_picture->findChild<QToolButton*>("reset");
    // QRect's right edge is the last pixel inside, hence the extra 1: a margin of 4 in a width of
    // 81 puts it at 76.
    QCOMPARE(reset->geometry().topRight(), QPoint(81 - 4 - 1, 4));
    QVERIFY(!reset->accessibleName().isEmpty());
    m_picture->setReadOnly(false);
    QEnterEvent hover(QPointF(40, 40), QPointF(40, 40), m_picture->mapToGlobal(QPointF(40, 40)));
    QApplication::sendEvent(m_picture, &hover);
    QVERIFY(!reset->isVisible()); // not allowed yet
    m_picture->setResetEnabled(true);
    QApplication::sendEvent(m_picture, &hover);
    QVERIFY(reset->isVisible());
    QSignalSpy resetClicked(m_picture, &WLabelMovie::resetClicked);
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(resetClicked.size(), 1);
    // Sent by hand like the hover, since the real pointer may be anywhere.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_picture, &leave);
    QVERIFY(!reset->isVisible());
}

void tst_WLabelMovie::clipboardOffers_data()
{
    // A single file decides alone, and an image beside it is ignored. With no file or with
    // several, the answer depends on whether there is an image.
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("offered");
    QTest::newRow("one picture file") << 1 << true << false << true;
    QTest::newRow("one other file, even with an image") << 1 << false << true << false;
    QTest::newRow("two files and an image") << 2 << true << true << true;
    QTest::newRow("two files alone") << 2 << true << false << false;
    QTest::newRow("an image alone") << 0 << false << true << true;
    QTest::newRow("nothing") << 0 << false << false << false;
}

void tst_WLabelMovie::clipboardOffers()
{
    QFETCH(int, files);
    QFETCH(bool, picture);
    QFETCH(bool, image);
    QFETCH(bool, offered);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        // Rows reuse names such as file0.png in the shared folder; opening for writing empties
        // what an earlier row left. The QFile closes at the end of each round, so the contents are
        // on disk before the clipboard is examined.
        const QString path = m_dir.filePath(QStringLiteral("file%1.%2").arg(i).arg(picture ? "png" : "txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture ? utils::pngBytes(filled(8, 8, Qt::red)) : QByteArray("not a picture"));
        paths << path;
    }
    QMimeData* data = urls(paths);
    if (image)
        data->setImageData(filled(8, 8, Qt::green));
    // Puts something on the clipboard that is neither a file nor an image, so the last row tests
    // more than an empty clipboard.
    if (!files && !image)
        data->setText("text");
    QApplication::clipboard()->setMimeData(data);
    QCOMPARE(WLabelMovie::clipboardOffersImage(), offered);
}

void tst_WLabelMovie::pasteFromTheClipboard()
{
    QSignalSpy images(m_picture, &WLabelMovie::imageDropped);
    QSignalSpy files(m_picture, &WLabelMovie::fileDropped);
    QApplication::clipboard()->setImage(filled(8, 8, Qt::green));
    // Called while the widget is still read-only: that mode holds back the user's input, not this
    // method.
    m_picture->dropImageFromClipboard();
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().first().value<QImage>().pixelColor(2, 2), QColor(Qt::green));
    // The test never writes this file, as pasting passes its name on without needing the contents.
    QApplication::clipboard()->setMimeData(urls({"/tmp/x.png"}));
    m_picture->dropImageFromClipboard();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().first().toString(), QStringLiteral("/tmp/x.png"));
}

// An address that names no local file (a picture dragged or copied from a web page) gives an
// empty file name: nothing is read, and the toolkit says nothing about a file without a name.
void tst_WLabelMovie::addressOfNoFileReadsNothing()
{
    // Set before anything is dropped, because it affects warnings from here to the end of this
    // test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("No file name")));
    m_picture->setReadOnly(false);
    // Feeds a dropped name straight back into the reader, so an empty name would reach the file
    // code if nothing stopped it.
    connect(m_picture, &WLabelMovie::fileDropped, m_picture, &WLabelMovie::dropImageFromFile);
    QSignalSpy images(m_picture, &WLabelMovie::imageDropped);
    auto* data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://example.org/logo.png"))});
    QDropEvent drop(QPointF(40, 40), Qt::CopyAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(m_picture, &drop);
    // The clipboard owns the data from here on, so the drop that uses it has to come first.
    QApplication::clipboard()->setMimeData(data);
    QVERIFY(!WLabelMovie::clipboardOffersImage());
    m_picture->dropImageFromClipboard();
    QVERIFY(images.isEmpty());
}

void tst_WLabelMovie::fileToImage()
{
    QSignalSpy images(m_picture, &WLabelMovie::imageDropped);
    // The contents decide, not the ending: a PNG named .txt is read, while text named .png gives
    // no image.
    const QString picture = writePicture(m_dir.path(), "named-wrongly.txt", Qt::red);
    m_picture->dropImageFromFile(picture);
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().first().value<QImage>().size(), QSize(20, 20));
    QFile other(m_dir.filePath("notes.png"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("no picture here");
    // Closing writes out the buffered text before the widget reads the file.
    other.close();
    m_picture->dropImageFromFile(other.fileName());
    m_picture->dropImageFromFile(m_dir.filePath("missing.png"));
    QCOMPARE(images.size(), 1);
    // No override cursor may be left behind, even after the two reads that failed.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_WLabelMovie::browseRemembersTheFolder()
{
    QDir(m_dir.path()).mkpath("first");
    const QString chosen = writePicture(m_dir.filePath("first"), "chosen.png", Qt::red);
    QStringList startFolders;
    QSignalSpy dropped(m_picture, &WLabelMovie::fileDropped);
    // Has to be called before browse, which blocks in a modal dialog: the timer fires inside that
    // dialog's event loop and answers it. The pick is captured by value because the argument may
    // be gone by then. An empty pick cancels.
    const auto answer = [&](const QString& pick) {
        QTimer::singleShot(0, this, [&startFolders, pick] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Noted before a file is selected, since selecting one can change the dialog's folder.
            startFolders << dialog->directory().absolutePath();
            if (pick.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(pick);
            // QFileDialog makes accept protected, so it is invoked by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    // Without a stored value the first dialog must start in the pictures folder, which is created
    // here so that it can be opened.
    App->network->GetSettings()->remove("WLabelMovieDirectory");
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    answer(chosen);
    m_picture->browse();
    QCOMPARE(dropped.size(), 1);
    QCOMPARE(dropped.first().first().toString(), chosen);
    // The setting holds the full path of the chosen file, not just its folder.
    QCOMPARE(App->network->GetSettings()->value("WLabelMovieDirectory").toString(), chosen);

    answer(QString());
    m_picture->browse();
    QCOMPARE(dropped.size(), 1); // cancelled: nothing
    // The folder remains but the remembered file is gone, and that is enough to send the third
    // dialog back to the pictures folder.
    QFile::remove(chosen);
    answer(QString());
    m_picture->browse();

    // Checked before the list is indexed; a dialog that never appeared would leave it short.
    QCOMPARE(startFolders.size(), 3);
    QCOMPARE(startFolders[0], QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).absolutePath());
    QCOMPARE(startFolders[1], QDir(m_dir.filePath("first")).absolutePath());
    QCOMPARE(startFolders[2], startFolders[0]);
    // Settings outlive the widget, so the path into the temporary folder is taken out again.
    App->network->GetSettings()->remove("WLabelMovieDirectory");
}

QUILLMESH_TEST_MAIN(tst_WLabelMovie)
#include "tst_WLabelMovie.moc"
