#pragma once
// One HTTP/1.1 request read from a connection, parsed as its bytes arrive, with hard limits on
// the size of the head and of the body so that no client can make the server hoard memory.
#include <QByteArray>
#include <QList>
#include <QPair>

namespace standin {
class HttpRequest {
public:
    enum class State { Incomplete, Complete, Invalid, TooLarge };

    static constexpr qsizetype MAX_HEAD_BYTES = 16 * 1024;
    static constexpr qsizetype MAX_BODY_BYTES = 1024 * 1024;

    // Adds received bytes and parses as far as they go. Once the state is no longer
    // Incomplete, further bytes are ignored.
    State feed(const QByteArray& data);
    State state() const { return _state; }
    // Bytes held while the request is not complete.
    qsizetype bufferedBytes() const { return _buffer.size(); }

    QByteArray method() const { return _method; }
    // The request target without its query.
    QByteArray path() const;
    // The query of the request target (after "?"), still percent-encoded.
    QByteArray query() const;
    // The value of the first header of that name (compared without case); null when absent.
    QByteArray header(const QByteArray& name) const;
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return _headers; }
    QByteArray body() const { return _body; }

private:
    State parseHead(qsizetype headEnd);
    State parseHeaderLine(const QByteArray& line);

    State _state = State::Incomplete;
    QByteArray _buffer;
    qsizetype _bodyStart = -1;
    qsizetype _contentLength = 0;
    QByteArray _method;
    QByteArray _target;
    QList<QPair<QByteArray, QByteArray>> _headers;
    QByteArray _body;
};
} // namespace standin
