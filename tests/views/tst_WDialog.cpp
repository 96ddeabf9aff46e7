#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "KMain.h"
#include "TestMain.h"
#include "views/WDialog.h"

class tst_WDialog : public QObject {
    Q_OBJECT
private slots:
    void flags_data();
    void flags();
    void looks();
};

void tst_WDialog::flags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<int>("buttons");
    QTest::newRow("none") << 0 << false << false << 2;
    QTest::newRow("delete on close and modal") << 3 << true << true << 2;
    QTest::newRow("no buttons") << 7 << true << true << 0;
}

void tst_WDialog::flags()
{
    QFETCH(int, flags);
    QFETCH(bool, deleteOnClose);
    QFETCH(bool, modal);
    QFETCH(int, buttons);
    auto* dialog = new WDialog(nullptr, flags);
    QCOMPARE(dialog->testAttribute(Qt::WA_DeleteOnClose), deleteOnClose);
    QCOMPARE(dialog->isModal(), modal);
    QCOMPARE(dialog->buttonBox()->buttons().size(), buttons);
    delete dialog;
}

void tst_WDialog::looks()
{
    WDialog dialog(QDialogButtonBox::Ok, nullptr, 0);
    dialog.setTitle("Connection");
    dialog.setSubTitle("Enter your username and password");
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QLabel("content", &dialog);
    layout->addWidget(content);
    QPixmap picture(48, 48);
    picture.fill(Qt::red);
    dialog.setDecoration(picture);
    dialog.resize(400, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Connection"));

    const QImage image = dialog.grab().toImage();
    const QPalette palette = App->colors.palette;
    QCOMPARE(image.pixelColor(image.width() - 2, 2), palette.color(QPalette::Window)); // header
    QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), palette.color(QPalette::Base)); // band
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red)); // decoration on the left
    bool titleDrawn = false;
    for (int x = 70; x < 200 && !titleDrawn; ++x)
        for (int y = 0; y < 30 && !titleDrawn; ++y)
            titleDrawn = image.pixelColor(x, y).lightness() < 80;
    QVERIFY(titleDrawn);
    // The content sits right of the decoration and below the header; the buttons at the bottom.
    QVERIFY(content->geometry().left() >= 60);
    const QRect ok = dialog.buttonBox()->geometry();
    QVERIFY(ok.bottom() < dialog.height() && ok.top() > content->geometry().bottom());
}

QUILLMESH_TEST_MAIN(tst_WDialog)
#include "tst_WDialog.moc"
