#pragma once

#include <exception>
#include <string>

// The one error CSmtp throws: a numeric code with a fixed English text. Callers show their
// own message and never the code, so the texts stay exactly as the table below has them.
class ECSmtp : public std::exception
{
public:
    enum Code
    {
        NoError = 0,
        SocketStartupFailed = 100,
        SocketVersionWrong = 101,
        SendFailed = 102,
        RecvFailed = 103,
        ConnectFailed = 104,
        UnknownServer = 105,
        SocketFailed = 106,
        HostNameFailed = 107,
        NonBlockingFailed = 108,
        WaitFailed = 109,
        BadIpv4Address = 110,
        UndefinedHeader = 200,
        UndefinedSender = 201,
        UndefinedSubject = 202,
        NoRecipient = 203,
        UndefinedLogin = 204,
        UndefinedPassword = 205,
        UndefinedRecipientMail = 206,
        MailFromRefused = 300,
        EhloRefused = 301,
        AuthLoginRefused = 302,
        DataRefused = 303,
        QuitRefused = 304,
        RcptToRefused = 305,
        MessageBodyRefused = 306,
        ConnectionClosed = 400,
        ServerNotReady = 401,
        ServerNotResponding = 402,
        ConnectTimedOut = 403,
        FileNotFound = 404,
        MessageTooBig = 405,
        BadLoginOrPassword = 406,
        UnexpectedResponse = 407,
        LackOfMemory = 408,
        ClockFailed = 409,
        RecvBufMissing = 410,
        SendBufMissing = 411,
        LineOutOfRange = 412
    };

    explicit ECSmtp(int code) : m_code(code) {}

    int ErrorCode() const { return m_code; }
    std::string ErrorText() const;

    // The same text, for handlers that catch std::exception.
    const char *what() const noexcept override;

private:
    int m_code;
};
