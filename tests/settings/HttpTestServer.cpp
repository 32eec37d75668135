/*
 * Serves scripted HTTP answers on loopback for tests. Each connection gathers its request head in
 * a socket property until the blank line arrives, records the request once, then looks up the
 * answer by request target and sends it at once or after a delay. An answer can send the whole
 * body, or part of it followed by a hang-up, silence, or more parts on a timer. Accepted sockets
 * are children of the server and delete themselves when disconnected.
 */
#include "HttpTestServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Supplies the reason text of the status line; any code other than these three gets a generic
// word.
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

HttpTestServer::HttpTestServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpTestServer::accept);
}

HttpTestServer::~HttpTestServer()
{
    m_server.close();
}

bool HttpTestServer::listen()
{
    // Port 0 lets the system pick a free port, which baseUrl reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString HttpTestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void HttpTestServer::setAnswer(const QByteArray &path, const Answer &answer)
{
    m_answers.insert(path, answer);
}

void HttpTestServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpTestServer::readRequest(QTcpSocket *socket)
{
    // The whole head, then one answer; nothing more is read from this connection.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // The head can arrive over several readyRead signals, so the bytes gathered so far are kept in
    // the "head" property.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("head", head);
        return;
    }
    socket->setProperty("answered", true);
    QList<QByteArray> lines = head.left(end).split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // The request line splits on spaces into method and target; a missing part comes back empty
    // from value() rather than failing.
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.headers = lines;
    m_requests << request;

    // The target must match a setAnswer path exactly, query included; anything else gets a 404.
    const Answer answer = m_answers.value(request.target, Answer{404, "<html>Not Found</html>"});
    if (answer.delayMs <= 0) {
        respond(socket, answer);
        return;
    }
    // The guard turns null if the socket is deleted on disconnect during the delay, so no answer
    // is written to a freed socket.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(answer.delayMs, this, [this, guard, answer] {
        if (guard)
            respond(guard, answer);
    });
}

void HttpTestServer::respond(QTcpSocket *socket, const Answer &answer)
{
    // Content-Length always gives the full body size, even when only part is sent, so the client
    // keeps waiting for the rest.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                       reason(answer.status) +
                       "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    // A sent of -1, or at least the body size, means the whole body goes out and the connection
    // closes.
    const bool whole = answer.sent < 0 || answer.sent >= answer.body.size();
    reply += whole ? answer.body : answer.body.left(answer.sent);
    socket->write(reply);
    if (whole || answer.hangUp)
        socket->disconnectFromHost();
    else if (answer.trickleMs > 0)
        trickle(socket, answer, answer.sent);
}

void HttpTestServer::trickle(QTcpSocket *socket, const Answer &answer, qint64 done)
{
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(answer.trickleMs, this, [this, guard, answer, done] {
        // Each tick sends another `sent` bytes, but never past size-1, so the last byte never
        // arrives: with a 10-byte body and sent 4, the ticks reach 8, then 9, then stop because
        // next no longer exceeds done.
        const qint64 next = qMin(done + answer.sent, qint64(answer.body.size()) - 1);
        if (!guard || next <= done)
            return;
        guard->write(answer.body.mid(done, next - done));
        trickle(guard, answer, next);
    });
}
