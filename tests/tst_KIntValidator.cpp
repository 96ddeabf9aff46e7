/*
 * Gives each text to a fresh validator for the range 1 to 65535 and compares the returned state
 * and the number of signals with the row's values.
 */
#include <QSignalSpy>
#include <QTest>

#include "KIntValidator.h"
#include "TestMain.h"

// The number fields' validator: it refuses what can never become a number in range, with a
// signal, and lets the rest through silently.
class tst_KIntValidator : public QObject {
    Q_OBJECT
private slots:
    void validate_data();
    void validate();
};

void tst_KIntValidator::validate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::newRow("port") << "8080" << int(QValidator::Acceptable);
    QTest::newRow("lowest") << "1" << int(QValidator::Acceptable);
    QTest::newRow("highest") << "65535" << int(QValidator::Acceptable);
    QTest::newRow("empty") << "" << int(QValidator::Intermediate);
    // Zero lies below the minimum, yet it counts as unfinished input, so this row expects no
    // signal.
    QTest::newRow("zero, still growing") << "0" << int(QValidator::Intermediate);
    QTest::newRow("letters") << "80a" << int(QValidator::Invalid);
    QTest::newRow("six digits") << "123456" << int(QValidator::Invalid);
    QTest::newRow("negative") << "-5" << int(QValidator::Invalid);
}

void tst_KIntValidator::validate()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    KIntValidator validator(1, 65535, nullptr);
    QSignalSpy invalid(&validator, &KIntValidator::invalid);
    // validate takes the position by non-const reference, so it needs a variable; it stands after
    // the last character, 4 for 8080.
    int position = int(text.size());
    QCOMPARE(int(validator.validate(text, position)), state);
    QCOMPARE(invalid.size(), state == QValidator::Invalid ? 1 : 0);
}

QUILLMESH_TEST_MAIN(tst_KIntValidator)
#include "tst_KIntValidator.moc"
