#pragma once
// Chat text that other people wrote (peers, the service, files on disk) is rich text that this
// client shows and records. Before it is recorded or shown it is reduced to what chat text may
// hold: paragraphs and line breaks, bold, italic, underline and colour, links to the web, mail,
// contacts and folders and to the one recommendation link peers send, and pictures that are
// built in or in the chat picture cache, wrapped with their emoticon sequence or not. Everything
// else (scripts, styles, frames, local files, forged command links) goes, its text staying as
// text. The HTML is read by Qt's rich-text parser, which never loads anything here.
#include <QString>

class KChatHtmlFilter {
public:
    enum ELinks {
        // Text from other people.
        PEER_LINKS,
        // Headers of notices that this client wrote itself and reads back from its history: they
        // may also hold the link that accepts a recommendation request.
        NOTICE_LINKS,
    };

    static QString filter(const QString& html, ELinks links = PEER_LINKS);
    static bool isAllowedLink(const QString& href, ELinks links = PEER_LINKS);
    // Built-in pictures and pictures of the chat picture cache.
    static bool isAllowedPicture(const QString& source);
};
