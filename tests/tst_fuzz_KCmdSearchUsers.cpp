// Detail records of user search answers under random and mutated input: reading never fails,
// and what is read keeps its ranges.
#include <QDomDocument>
#include <QRandomGenerator>
#include <QTest>

#include "KCmdSearchUsers.h"
#include "TestSupport.h"

namespace {
constexpr int ROUNDS = 4000;

const QByteArray SEED = "<userdetails><id>7</id><name>ann</name><gender>f</gender><exdirectory>YES</exdirectory>"
                        "<type>accepteduser</type><avatar>3</avatar><country>FR</country><tag>music</tag>"
                        "<notification><type>chat</type><ways>mail</ways></notification>"
                        "<birthdate>1980-05-17T10:00:00</birthdate><contactsnb>12</contactsnb></userdetails>";

// Works on its own copy, so the seed stays whole for the next round. Makes 1 to 7 edits, each on
// the result of the one before.
QByteArray mutate(QByteArray data, QRandomGenerator& random)
{
    const int edits = random.bounded(1, 8);
    // The emptiness check matters because removals can use up the data, and the edits below need a
    // position inside it.
    for (int i = 0; i < edits && !data.isEmpty(); ++i) {
        const int at = random.bounded(int(data.size()));
        switch (random.bounded(3)) {
        case 0: data[at] = char(random.bounded(256)); break;
        case 1: data.remove(at, random.bounded(1, 6)); break;
        // Repeats 1 to 11 bytes of the record at another place, which can double or misnest tags;
        // mid() stops at the end of the data.
        default: data.insert(at, data.mid(random.bounded(int(data.size())), random.bounded(1, 12))); break;
        }
    }
    return data;
}
} // namespace

class tst_fuzz_KCmdSearchUsers : public QObject {
    Q_OBJECT
private slots:
    void mutatedRecords();
};

void tst_fuzz_KCmdSearchUsers::mutatedRecords()
{
    QRandomGenerator random = testsupport::fuzzRandom(20261214);
    for (int round = 0, rounds = testsupport::fuzzRounds(ROUNDS); round < rounds; ++round) {
        QDomDocument document;
        // Broken XML never reaches the reader, so only the rounds that still parse test it.
        if (!document.setContent(mutate(SEED, random)))
            continue;
        const _TUserDetails user = _TUserDetails::fromXml(document.documentElement());
        QVERIFY(user.gender >= -1 && user.gender <= 1);
        QVERIFY(user.type >= 0 && user.type <= 6);
        // The seed holds FR in capitals, so this compares equal only if the reader lowers the
        // letters or drops the value.
        QCOMPARE(user.country, user.country.toLower());
        // A tag may itself contain the sign after a mutation, so more signs than tags are
        // accepted.
        QCOMPARE(user.getTags().count(QLatin1Char('#')) >= user.tags.size(), true);
    }
}

QTEST_GUILESS_MAIN(tst_fuzz_KCmdSearchUsers)
#include "tst_fuzz_KCmdSearchUsers.moc"
