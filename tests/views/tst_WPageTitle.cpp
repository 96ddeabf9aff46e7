/*
 * Checks the outline and text colours a title strip takes for a navigation path. init() builds a
 * session with me, one group and two contacts, and cleanup() tears it down, so each row starts
 * from the same state. A row names the steps to take on contact 12 before and after the strip is
 * made; outlineColours() runs the first list, builds the strip, runs the second list and then
 * compares. Steps in the second list therefore test that an existing strip follows changes.
 */
#include <QTest>

#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkViewModel.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "SessionSupport.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "net/KCnxVpn.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "views/WPageTitle.h"

using testsupport::xmlElement;

namespace {
const QColor LIGHT_ORANGE(0xFB, 0xD3, 0x87);

// Needs the session that init() creates. A failed QVERIFY marks the test as failed but returns
// from this helper alone, so the caller runs on.
void record(const QString& xml)
{
    QVERIFY(App->network->users()->updateUserFromXml(xmlElement(xml), true));
}

KUserAccepted* contact(int id)
{
    return qobject_cast<KUserAccepted*>(App->network->users()->userFromId(id));
}

// The computer of a contact's record as a live link.
void connectContact(int id)
{
    contact(id)->connections()->connections().at(0)->direct()->accept(new KCnxVpn(nullptr));
    QVERIFY(contact(id)->connections()->isConnected());
}
} // namespace

// The outline of the page's title strip says whether what the page shows can be reached: the light
// orange for me, a connected contact, groups and everybody; grey for the others; a community's own
// colour, half transparent.
class tst_WPageTitle : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void outlineColours_data();
    void outlineColours();

private:
    // Not read by the tests: it has to exist for the paths that name the sets -1 and -2.
    KNetworkViewModel* _model = nullptr;
};

void tst_WPageTitle::init()
{
    App->network->createSessionModel();
    testsupport::createMe(QStringLiteral("01HZX5K7Q8R9S0T1V2W3X4Y5M0"), QStringLiteral("00aa"));
    App->network->groups()->createGroupFromXml(xmlElement(QStringLiteral("<group id='4' name='Friends'/>")), true);
    for (const auto& [id, name] : {std::pair {12, "bob"}, std::pair {13, "carl"}}) {
        // The first arg() replaces both %1 markers, so the id also ends the connectionId and keeps
        // the two connections apart: 12 gives one ending in Y12, 13 one ending in Y13. The second
        // arg() then fills %2.
        record(QStringLiteral("<accepteduser id='%1' name='%2'><connection connectionId='01HZX5K7Q8R9S0T1V2W3X4Y%1'"
                              " version='3.08.022'/><group>4</group></accepteduser>")
                   .arg(id)
                   .arg(QLatin1String(name)));
    }
    // The fixed user sets come with the contacts tree.
    _model = new KNetworkViewModel(App->network, nullptr);
}

void tst_WPageTitle::cleanup()
{
    // Deleted while the session model it was built over still exists, the reverse of the order in
    // init().
    delete _model;
    _model = nullptr;
    App->network->deleteSessionModel();
}

// Qt Test calls this before init() runs for the first row, when no contact exists yet, so the rows
// can name steps but not act on a contact.
void tst_WPageTitle::outlineColours_data()
{
    QTest::addColumn<QString>("path");
    // Done before the strip shows the path, then after it: "connect", "disconnect", "modify",
    // "community".
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QColor>("outline");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<QColor>("text");
    const QPalette& palette = App->colors.palette;
    const QColor grey = palette.color(QPalette::AlternateBase).darker(120);
    const QColor text = palette.color(QPalette::ButtonText);
    const QColor community(0x10, 0x20, 0x30);
    QTest::newRow("me") << "users://?/?/3:alice" << QStringList() << QStringList() << LIGHT_ORANGE << 255 << text;
    QTest::newRow("a connected contact") << "users://?/?/12:bob" << QStringList {"connect"} << QStringList()
                                         << LIGHT_ORANGE << 255 << text;
    QTest::newRow("an unconnected contact") << "users://?/?/13:carl" << QStringList() << QStringList() << grey << 255
                                            << text;
    // The link is up when the strip is made and drops afterwards, so the outline has to turn from
    // orange to grey.
    QTest::newRow("a change announced while offline")
        << "users://?/?/12:bob" << QStringList {"connect"} << QStringList {"disconnect", "modify"} << grey << 255
        << text;
    QTest::newRow("a group") << "users://?/4:Friends" << QStringList() << QStringList() << LIGHT_ORANGE << 255 << text;
    QTest::newRow("every contact, set -1") << "users://-1:All" << QStringList() << QStringList() << LIGHT_ORANGE << 255
                                           << text;
    QTest::newRow("the unconnected, set -2") << "users://?/-2:x" << QStringList() << QStringList() << grey << 255
                                             << text;
    // Half of 255, rounded up by the colour's 16-bit alpha.
    QTest::newRow("a community, connected or not") << "users://?/?/12:bob" << QStringList {"connect"}
                                                   << QStringList {"community"} << community << 128 << community;
}

void tst_WPageTitle::outlineColours()
{
    QFETCH(QString, path);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QColor, outline);
    QFETCH(int, alpha);
    QFETCH(QColor, text);
    // A step name without a branch here is passed over silently, so a new name in the rows needs
    // one.
    const auto run = [](const QStringList& steps) {
        KUserAccepted* bob = contact(12);
        for (const QString& step : steps) {
            if (step == QLatin1String("connect"))
                connectContact(12);
            else if (step == QLatin1String("disconnect"))
                bob->connections()->disconnect();
            else if (step == QLatin1String("modify"))
                emit bob->modified();
            else if (step == QLatin1String("community"))
                bob->setCommunity(QStringLiteral("Blue"), QColor(0x10, 0x20, 0x30), Qt::red, Qt::gray);
        }
    };
    run(before);
    WPageTitle strip(path, nullptr);
    QVERIFY(strip.object());
    run(after);
    // rgb() leaves the alpha out, so a half transparent outline still matches the opaque colour in
    // its row; the alpha is compared by itself next.
    QCOMPARE(strip.outlineColor().rgb(), outline.rgb());
    QCOMPARE(strip.outlineColor().alpha(), alpha);
    QCOMPARE(strip.textColor(), text);
}

QUILLMESH_TEST_MAIN(tst_WPageTitle)
#include "tst_WPageTitle.moc"
