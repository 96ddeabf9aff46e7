/*
 * Checks two toolbar actions through the widgets that a real toolbar makes from them. One
 * KButtonAction sits in two bars at once, to show that each bar gets its own tool button and that
 * only the first one created passes a chosen menu entry on to the action. A WCheckBoxAction is
 * clicked as a user would, to show that its box changes while the action itself does not become
 * checked. Each window is exposed before its widgets are looked up.
 */
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>

#include "TestMain.h"
#include "views/KButtonAction.h"
#include "views/WCheckBoxAction.h"

class tst_KButtonAction : public QObject {
    Q_OBJECT
private slots:
    void firstButtonTriggersTheAction();
    void checkBoxAction_data();
    void checkBoxAction();
};

void tst_KButtonAction::firstButtonTriggersTheAction()
{
    QWidget window;
    auto* first = new QToolBar(&window);
    auto* second = new QToolBar(&window);
    QAction sort("Sort");
    QMenu menu;
    QAction* byName = menu.addAction("By name");
    sort.setMenu(&menu);
    KButtonAction button(nullptr, &sort);
    QSignalSpy triggered(&button, &QAction::triggered);
    QSignalSpy chosen(byName, &QAction::triggered);
    first->addAction(&button);
    second->addAction(&button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* one = qobject_cast<QToolButton*>(first->widgetForAction(&button));
    auto* two = qobject_cast<QToolButton*>(second->widgetForAction(&button));
    QVERIFY(one && two && one != two);
    QVERIFY(one->autoRaise());
    QCOMPARE(one->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(one->defaultAction(), &sort);
    QCOMPARE(one->text(), QStringLiteral("Sort"));

    // A menu entry chosen from the first button runs the entry and the widget action.
    emit one->triggered(byName);
    // Emitting the button's signal does not run the entry, so the entry is triggered apart; that
    // call gives the one count in `chosen`.
    byName->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(triggered.size(), 1);
    // The second button's entries run only themselves.
    emit two->triggered(byName);
    QCOMPARE(triggered.size(), 1);

    // Pressing the button opens the menu at once.
    QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
    bool shown = false;
    connect(&menu, &QMenu::aboutToShow, this, [&shown] { shown = true; });
    // An instant popup keeps the press from returning until the menu closes, so the closing timer
    // and the connection have to be in place before it.
    QTest::mousePress(one, Qt::LeftButton);
    QTRY_VERIFY(shown);
}

void tst_KButtonAction::checkBoxAction_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("chat") << "Force the messages to be sent to offline users";
}

void tst_KButtonAction::checkBoxAction()
{
    QFETCH(QString, text);
    QToolBar bar;
    WCheckBoxAction action(text, nullptr);
    bar.addAction(&action);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    auto* box = qobject_cast<QCheckBox*>(bar.widgetForAction(&action));
    QVERIFY(box);
    QCOMPARE(box->text(), text);
    QVERIFY(!box->isChecked());
    QSignalSpy toggled(box, &QCheckBox::toggled);
    // Six pixels from the left edge at half height falls on the indicator, not on an empty part of
    // a stretched box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCOMPARE(toggled.size(), 1);
    QVERIFY(!action.isChecked());
}

QUILLMESH_TEST_MAIN(tst_KButtonAction)
#include "tst_KButtonAction.moc"
