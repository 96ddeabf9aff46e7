#include "NewsFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace standin {
Answer newsFeed()
{
    const QJsonArray items {
        QJsonObject {{QStringLiteral("title"), QStringLiteral("Welcome to Quillmesh")},
            {QStringLiteral("content"),
                QStringLiteral("<p>Your contacts and their shared folders are on the left. Double-click a contact "
                               "to see their profile, then open the <b>Folders</b> tab to browse what they share.</p>")},
            {QStringLiteral("open"), true}},
        QJsonObject {{QStringLiteral("title"), QStringLiteral("Share a folder")},
            {QStringLiteral("content"),
                QStringLiteral("<p>Use <b>Shares</b> in the bar above to choose a folder of your own; your "
                               "contacts see it as soon as they are connected. <a href=\"faq.html\">Questions?</a></p>")}},
        QJsonObject {{QStringLiteral("title"), QStringLiteral("This is the local stand-in service")},
            {QStringLiteral("label"), true}, {QStringLiteral("content"), QString()}},
    };
    Answer answer;
    answer.body = QJsonDocument(items).toJson(QJsonDocument::Compact);
    answer.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    answer.status = QStringLiteral("OK");
    return answer;
}
} // namespace standin
