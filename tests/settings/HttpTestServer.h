#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on loopback, for what the settings application fetches: one
// scripted answer per path (404 for any other), one request per connection. It runs on the
// test's own thread, so the test's waits serve it.
class HttpTestServer : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0;     // before anything is sent
        qint64 sent = -1;    // bytes of the body sent; -1 for all of it
        bool hangUp = false; // with `sent`: close after them instead of waiting forever
        int trickleMs = 0;   // with `sent`: as many bytes again at this interval, never the end
    };

    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QByteArray> headers;
    };

    explicit HttpTestServer(QObject *parent = nullptr);
    ~HttpTestServer() override;

    bool listen();
    // "http://127.0.0.1:<port>/"
    QString baseUrl() const;
    void setAnswer(const QByteArray &path, const Answer &answer);
    const QList<Request> &requests() const { return m_requests; }

private:
    void accept();
    void readRequest(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer);
    void trickle(QTcpSocket *socket, const Answer &answer, qint64 done);

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
