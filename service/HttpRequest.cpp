/*
 * Collects the bytes of one request and parses them in two steps: the head as soon as its blank
 * line has arrived, then the body by its declared length. Between feeds the object remembers where
 * the body starts, so the head is parsed once. The parse helpers return Incomplete to mean "no
 * objection so far"; another state ends the parsing for good.
 */
#include "HttpRequest.h"

namespace standin {
namespace {
bool isToken(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool isDigits(const QByteArray& text)
{
    // Eighteen digits always fit a signed 64-bit number, so the later conversion cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}
} // namespace

HttpRequest::State HttpRequest::feed(const QByteArray& data)
{
    if (_state != State::Incomplete)
        return _state;
    _buffer.append(data);
    if (_bodyStart < 0) {
        const qsizetype headEnd = _buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // Without the blank line the whole buffer counts as head. Once it is found, only its
            // position counts, since body bytes may already follow it.
            _state = _buffer.size() > MAX_HEAD_BYTES ? State::TooLarge : State::Incomplete;
            return _state;
        }
        if (headEnd > MAX_HEAD_BYTES)
            return _state = State::TooLarge;
        _state = parseHead(headEnd);
        if (_state != State::Incomplete)
            return _state;
        _bodyStart = headEnd + 4;
    }
    // With no Content-Length the length is 0, so the request completes in the same call that ends
    // its head. Bytes beyond the declared length are dropped with the buffer.
    if (_buffer.size() - _bodyStart >= _contentLength) {
        _body = _buffer.mid(_bodyStart, _contentLength);
        _buffer.clear();
        _state = State::Complete;
    }
    return _state;
}

HttpRequest::State HttpRequest::parseHead(qsizetype headEnd)
{
    // Every line of the head, the last included, ends in CR LF.
    QList<QByteArray> lines = _buffer.left(headEnd + 2).split('\n');
    // The text ends in a line feed, so the split leaves an empty piece at the end.
    lines.removeLast();
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || !requestLine.at(1).startsWith('/')
        || !requestLine.at(2).startsWith("HTTP/1."))
        return State::Invalid;
    _method = requestLine.at(0);
    _target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const State lineState = parseHeaderLine(lines.at(i));
        if (lineState != State::Incomplete)
            return lineState;
    }
    // Bodies come with a length only; a chunked or otherwise framed body is not accepted.
    if (!header("transfer-encoding").isNull())
        return State::Invalid;
    const QByteArray length = header("content-length");
    // Null means the header is absent and the body empty; a header present without a value is not
    // null and fails the digit test below.
    if (length.isNull())
        return State::Incomplete;
    if (!isDigits(length))
        return State::Invalid;
    _contentLength = length.toLongLong();
    return _contentLength > MAX_BODY_BYTES ? State::TooLarge : State::Incomplete;
}

HttpRequest::State HttpRequest::parseHeaderLine(const QByteArray& line)
{
    // The split was on the line feed alone, so a line that lacks its carriage return shows up
    // here.
    if (!line.endsWith('\r'))
        return State::Invalid;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return State::Invalid;
    const QByteArray name = line.left(colon);
    if (!isToken(name))
        return State::Invalid;
    const QByteArray value = line.mid(colon + 1).trimmed();
    // A repeated Content-Length passes only with the same value, since two different lengths would
    // leave the end of the body ambiguous.
    if (name.compare("content-length", Qt::CaseInsensitive) == 0 && !header(name).isNull() && header(name) != value)
        return State::Invalid;
    _headers.append({name, value});
    return State::Incomplete;
}

QByteArray HttpRequest::path() const
{
    const qsizetype mark = _target.indexOf('?');
    return mark < 0 ? _target : _target.left(mark);
}

QByteArray HttpRequest::query() const
{
    const qsizetype mark = _target.indexOf('?');
    return mark < 0 ? QByteArray() : _target.mid(mark + 1);
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : _headers) {
        // An empty value is returned as non-null, because callers take null to mean that the
        // header is absent.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QByteArray("") : value;
    }
    return QByteArray();
}
} // namespace standin
