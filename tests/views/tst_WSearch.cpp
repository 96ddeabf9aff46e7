/*
 * Exercises a search form as a user of the library would: it is built from its type name alone,
 * then driven by mouse and keyboard, then rendered to an image whose pixels are compared. The
 * tests reach the inner widgets by object name ("category", "onlyNew", "name", "search"), so
 * renaming one of those in the form breaks them. Each test builds its own form, so no widget state
 * passes from one to the next. The application palette is shared, and the painting test puts it
 * back at its end.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "views/WSearch.h"

class tst_WSearch : public QObject {
    Q_OBJECT
private slots:
    void madeByType();
    void announcesTheName_data();
    void announcesTheName();
    void paintsItsBand();
};

// Nothing places the form by its class: it is created by name.
void tst_WSearch::madeByType()
{
    QWidget parent;
    // Looking a type up by its string works only once the pointer type is registered with Qt's
    // meta-type system; otherwise the result is invalid and the test stops here.
    const QMetaType type = QMetaType::fromName("WSearch*");
    QVERIFY(type.isValid());
    QVERIFY(type.metaObject());
    // newInstance() needs a constructor marked invokable that takes exactly a QWidget*. It returns
    // null when none matches, and the cast passes that on to the check. The parent owns the form,
    // so nothing deletes it here.
    QObject* made = type.metaObject()->newInstance(Q_ARG(QWidget*, &parent));
    auto* form = qobject_cast<WSearch*>(made);
    QVERIFY(form);
    QCOMPARE(form->parentWidget(), &parent);

    auto* category = form->findChild<QComboBox*>("category");
    QCOMPARE(category->count(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(category->itemData(row).toInt(), row);
    QCOMPARE(category->currentData().toInt(), 0);
    QCOMPARE(category->currentText(), QStringLiteral("Tous"));
    QVERIFY(!form->findChild<QCheckBox*>("onlyNew")->isChecked());
    QCOMPARE(form->focusProxy(), form->findChild<QLineEdit*>("name"));
    QCOMPARE(form->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(form->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    auto* layout = qobject_cast<QHBoxLayout*>(form->layout());
    QCOMPARE(layout->contentsMargins(), QMargins(2, 2, 2, 2));
    // The button sits at the far end, after the stretch.
    QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), form->findChild<QPushButton*>("search"));
    QVERIFY(layout->itemAt(layout->count() - 2)->spacerItem());
}

void tst_WSearch::announcesTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("onlyNew");
    QTest::newRow("click") << "holiday" << false << 0 << false;
    QTest::newRow("return") << "holiday" << true << 0 << false;
    QTest::newRow("empty, click") << "" << false << 0 << false;
    QTest::newRow("empty, return") << "" << true << 0 << false;
    QTest::newRow("spaces kept") << "  two words " << true << 0 << false;
    QTest::newRow("other category, only new") << "holiday" << false << 2 << true;
}

void tst_WSearch::announcesTheName()
{
    QFETCH(QString, name);
    QFETCH(bool, byReturn);
    QFETCH(int, category);
    QFETCH(bool, onlyNew);
    WSearch form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The spy is attached before the fields are touched, so that a signal sent by setting a field
    // or by typing is counted too.
    QSignalSpy accepted(&form, &WSearch::searchAccepted);
    form.findChild<QComboBox*>("category")->setCurrentIndex(category);
    form.findChild<QCheckBox*>("onlyNew")->setChecked(onlyNew);
    auto* field = form.findChild<QLineEdit*>("name");
    QTest::keyClicks(field, name);
    QCOMPARE(accepted.count(), 0);
    // Both routes must announce exactly once. A Return handled by the field and again by a default
    // button would give two.
    if (byReturn)
        QTest::keyClick(field, Qt::Key_Return);
    else
        QTest::mouseClick(form.findChild<QPushButton*>("search"), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(accepted.at(0).at(0).toString(), name);
}

void tst_WSearch::paintsItsBand()
{
    QPalette palette = QApplication::palette();
    // A colour unlikely in a normal theme, so matching pixels can only come from this palette
    // role. The bottom row is expected darker: darker(120) divides the brightness by 1.2, so green
    // 200 becomes about 167.
    palette.setColor(QPalette::AlternateBase, QColor(40, 200, 90));
    QApplication::setPalette(palette);
    WSearch form;
    form.resize(600, form.sizeHint().height());
    const QImage image = form.grab().toImage();
    const int bottom = image.height() - 1;
    QCOMPARE(image.pixel(0, bottom), QColor(40, 200, 90).darker(120).rgb());
    QCOMPARE(image.pixel(image.width() - 1, bottom), QColor(40, 200, 90).darker(120).rgb());
    // Between the check box and the button only the band shows.
    const QWidget* box = form.findChild<QCheckBox*>("onlyNew");
    const QWidget* button = form.findChild<QPushButton*>("search");
    // Halfway between the check box's right edge and the button's left edge, which falls in the
    // stretch at this width of 600.
    const int gap = (box->geometry().right() + button->geometry().left()) / 2;
    QCOMPARE(image.pixel(gap, 0), QColor(40, 200, 90).rgb());
    QApplication::setPalette(QPalette());
}

QTEST_MAIN(tst_WSearch)
#include "tst_WSearch.moc"
