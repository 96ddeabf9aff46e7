#pragma once
// An answer of the service in one of its two layouts: format 2 carries the status and the
// scalar fields of records as attributes, format 1 as child elements with the value as text.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace standin {
class AnswerDocument {
public:
    AnswerDocument(int format, const QString& status);

    bool attributeLayout() const { return _format == 2; }
    QDomElement root() const { return _document.documentElement(); }
    QDomElement addElement(QDomElement parent, const QString& tag);
    // A scalar field: an attribute in format 2, a child element in format 1.
    void setField(QDomElement element, const QString& name, const QString& value);
    // A child element holding text, in both layouts.
    QDomElement addTextElement(QDomElement parent, const QString& tag, const QString& text);
    // The message of an AUTOFORMATTED answer, which the client shows as it stands: the root's
    // first child element, its text and its "title", before the status of the child-element layout.
    void addMessage(const QString& title, const QString& text);
    QByteArray toBytes() const;

private:
    int _format;
    QDomDocument _document;
};
} // namespace standin
