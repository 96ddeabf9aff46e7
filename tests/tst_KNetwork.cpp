#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUserList.h"
#include "KUserSet.h"
#include "TestMain.h"
#include "TestSupport.h"
#include "views/WOpenNetwork.h"

namespace {
// Answers the next question box with `answer` and keeps its text.
class QuestionAnswerer : public QObject {
public:
    QuestionAnswerer(QMessageBox::StandardButton answer)
        : m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    text = box->text();
                    title = box->windowTitle();
                    box->button(m_answer)->click();
                }
            }
        });
        m_timer.start(10);
    }
    QString text;
    QString title;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};
} // namespace

class tst_KNetwork : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void stateIsProcessWide();
    void inviteUserAtConnect_data();
    void inviteUserAtConnect();
    void objectFromPath_data();
    void objectFromPath();
};

void tst_KNetwork::cleanup()
{
    App->network->setState(NETWORK_CLOSED);
    delete WOpenNetwork::openNetwork(false, false, nullptr);
}

void tst_KNetwork::stateIsProcessWide()
{
    KNetwork other;
    QSignalSpy changed(App->network, &KNetwork::stateChanged);
    App->GetSettings()->setValue("Branding", "acme");
    App->network->setState(NETWORK_OPENED);
    QCOMPARE(KNetwork::state(), int(NETWORK_OPENED));
    QVERIFY(other.isOpened());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(App->branding, QString());
    App->network->setState(NETWORK_CLOSED, SERVERERROR_SIDNOTFOUND);
    QVERIFY(!other.isOpened());
    QCOMPARE(changed.size(), 2);
    QCOMPARE(App->branding, QStringLiteral("acme")); // read again once signed out
    App->GetSettings()->remove("Branding");
    App->resetBranding();
}

void tst_KNetwork::inviteUserAtConnect_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question"); // empty: no question asked
    QTest::addColumn<bool>("remembered");
    QTest::newRow("invitation") << "quillmesh://alice" << true << "Do you want to invite <b>alice</b> ?" << true;
    QTest::newRow("invitation declined") << "quillmesh://alice" << false << "Do you want to invite <b>alice</b> ?" << false;
    QTest::newRow("with a message") << "quillmesh://alice:hello%20you" << true
                                    << "Do you want to invite <b>alice</b> with this message:<br><b>hello you</b> ?" << true;
    QTest::newRow("message cut at a slash") << "quillmesh://alice:hi%2Fthere" << true
                                            << "Do you want to invite <b>alice</b> with this message:<br><b>hi</b> ?" << true;
    QTest::newRow("download") << "quillmesh://alice/Music/song%20one.mp3" << true
                              << "Do you want to download <b>song one.mp3</b> from <b>alice</b> ?" << true;
    QTest::newRow("folder is an invitation") << "quillmesh://alice/Music/" << true << "Do you want to invite <b>alice</b> ?" << true;
    QTest::newRow("hashtag path") << "quillmesh://hashtag/music" << true << "" << true;
    QTest::newRow("hashtag fragment") << "quillmesh://hashtag#m\u00fasica" << true << "" << true;
    QTest::newRow("bad hashtag invites a user") << "quillmesh://hashtag#a%20b" << false
                                                << "Do you want to invite <b>hashtag</b> ?" << false;
    QTest::newRow("markup is shown as text") << "quillmesh://alice:%3Ci%3Ex" << false
                                             << "Do you want to invite <b>alice</b> with this message:<br><b>&lt;i&gt;x</b> ?"
                                             << false;
    QTest::newRow("too many colons") << "quillmesh://alice:a:b" << true << "" << false;
    QTest::newRow("no user") << "quillmesh:///x" << true << "" << false;
}

void tst_KNetwork::inviteUserAtConnect()
{
    QFETCH(QString, link);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    QFETCH(bool, remembered);
    KNetwork network;
    QuestionAnswerer answerer(yes ? QMessageBox::Yes : QMessageBox::No);
    network.inviteUserAtConnect(link);
    QCOMPARE(answerer.text, question);
    if (!question.isEmpty())
        QCOMPARE(answerer.title, KTranslator::expandPlaceholders("${FULLPRODUCTNAME}"));
    QCOMPARE(network.hasUserToInviteAtConnect(), remembered);
    // Once a request is taken, signing in is offered at once.
    QCOMPARE(WOpenNetwork::openNetwork(false, false, nullptr)->isVisible(), remembered);
}

// A path names the object of its deepest given segment among the first three.
void tst_KNetwork::objectFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("object"); // "user 9", "group 5", "set -3" or empty for none
    QTest::addColumn<QStringList>("rest");
    const QStringList untouched = {QStringLiteral("untouched")};
    QTest::newRow("news path of a user") << "news://?/?/9:Whatever" << "user 9" << untouched;
    QTest::newRow("group") << "folders://-1:A/5:B/?" << "group 5" << untouched;
    QTest::newRow("fixed set as group") << "folders://-1:A/-3:B" << "set -3" << untouched;
    QTest::newRow("set alone") << "chat://-1:A/?/?" << "set -1" << untouched;
    QTest::newRow("every segment missing") << "chat://?/?/?" << "" << untouched;
    QTest::newRow("no segment") << "chat://" << "" << untouched;
    QTest::newRow("no scheme") << "-1:A/5:B" << "" << untouched;
    QTest::newRow("user and more") << "folders://-1:A/5:B/9:X/sub/dir" << "user 9" << QStringList{"sub", "dir"};
    QTest::newRow("doubled separators") << "folders://-1:A//5:B//9:X" << "user 9" << untouched;
    QTest::newRow("user outside the named group") << "folders://-1:A/6:C/9:X" << "user 9" << untouched;
    QTest::newRow("unknown user") << "folders://-1:A/5:B/10:Y" << "" << untouched;
    QTest::newRow("unknown group") << "folders://-1:A/7:B" << "" << untouched;
    QTest::newRow("unregistered set") << "folders://-2:U" << "" << untouched;
    QTest::newRow("\"?:?\" is the id 0") << "folders://?:?" << "" << untouched;
}

void tst_KNetwork::objectFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, object);
    QFETCH(QStringList, rest);
    App->network->createSessionModel();
    App->network->groups()->createGroupFromXml(testsupport::xmlElement("<group id='5' name='B'/>"), true);
    App->network->users()->createUserFromXml(testsupport::xmlElement("<accepteduser id='9' name='x'/>"), true);
    KUserSet all(-1, nullptr);
    KUserSet banned(-3, nullptr);
    App->network->registerUserSet(&all);
    App->network->registerUserSet(&banned);
    QStringList segments = {QStringLiteral("untouched")};
    KObject* found = KNetwork::objectFromPath(path, &segments);
    const QString kinds[] = {QStringLiteral("group"), QStringLiteral("user"), {}, {}, QStringLiteral("set")};
    QCOMPARE(found ? kinds[found->type()] + u' ' + QString::number(found->id()) : QString(), object);
    QCOMPARE(segments, rest);
    App->network->unregisterUserSet(&all);
    App->network->unregisterUserSet(&banned);
    App->network->deleteSessionModel();
    QCOMPARE(KNetwork::objectFromPath(QStringLiteral("folders://-1:A/5:B")), nullptr);
}

QUILLMESH_TEST_MAIN(tst_KNetwork)
#include "tst_KNetwork.moc"
