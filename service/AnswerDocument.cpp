/*
 * Builds one XML answer in memory: the constructor makes the root and its status, callers add
 * elements below it through the handles they get back, and toBytes() writes the tree out.
 * QDomElement handles share their nodes, so passing them by value still changes this document.
 */
#include "AnswerDocument.h"

namespace standin {
// Any format other than 2 becomes 1, so 0 or 7 gives the child-element layout.
AnswerDocument::AnswerDocument(int format, const QString& status)
    : _format(format == 2 ? 2 : 1)
{
    QDomElement answer = _document.createElement(QStringLiteral("answer"));
    _document.appendChild(answer);
    if (attributeLayout()) {
        answer.setAttribute(QStringLiteral("format"), QStringLiteral("2"));
        answer.setAttribute(QStringLiteral("status"), status);
    } else {
        // The client takes the first "status" element of the document: it comes first.
        addTextElement(answer, QStringLiteral("status"), status);
    }
}

QDomElement AnswerDocument::addElement(QDomElement parent, const QString& tag)
{
    return parent.appendChild(_document.createElement(tag)).toElement();
}

void AnswerDocument::setField(QDomElement element, const QString& name, const QString& value)
{
    if (attributeLayout())
        element.setAttribute(name, value);
    else
        addTextElement(element, name, value);
}

QDomElement AnswerDocument::addTextElement(QDomElement parent, const QString& tag, const QString& text)
{
    QDomElement element = addElement(parent, tag);
    element.appendChild(_document.createTextNode(text));
    return element;
}

void AnswerDocument::addMessage(const QString& title, const QString& text)
{
    QDomElement answer = root();
    QDomElement message = addTextElement(answer, QStringLiteral("message"), text);
    message.setAttribute(QStringLiteral("title"), title);
    // addTextElement() has appended the message last; inserting a node already in the tree moves
    // it, leaving no second copy.
    answer.insertBefore(message, answer.firstChild());
}

QByteArray AnswerDocument::toBytes() const
{
    // An indent of -1 adds no whitespace between elements.
    return _document.toByteArray(-1);
}
} // namespace standin
