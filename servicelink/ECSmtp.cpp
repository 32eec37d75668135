/*
 * Maps each ECSmtp code to a fixed English text. ErrorText() and what() share one lookup, so both
 * give the same words for a code. Any code missing from the table falls to a default text.
 */
#include "ECSmtp.h"

namespace {

// Returns a pointer to a string literal, so the text lives for the whole run and what() can hand
// it out without owning any storage.
const char *textFor(int code)
{
    // The constructor takes any int, so values outside the enum reach this switch too; for
    // example, 999 gets the default text.
    switch (code) {
    case ECSmtp::NoError:
        // NoError maps to an empty text rather than the default one.
        return "";
    case ECSmtp::SocketStartupFailed:
        return "Unable to initialise winsock2";
    case ECSmtp::SocketVersionWrong:
        return "Wrong version of the winsock2";
    case ECSmtp::SendFailed:
        return "Function send() failed";
    case ECSmtp::RecvFailed:
        return "Function recv() failed";
    case ECSmtp::ConnectFailed:
        return "Function connect failed";
    case ECSmtp::UnknownServer:
        return "Unable to determine remote server";
    case ECSmtp::SocketFailed:
        return "Invalid winsock2 socket";
    case ECSmtp::HostNameFailed:
        return "Function hostname() failed";
    case ECSmtp::NonBlockingFailed:
        return "Function ioctlsocket() failed";
    case ECSmtp::BadIpv4Address:
        return "Improper IPv4 address";
    case ECSmtp::UndefinedHeader:
        return "Undefined message header";
    case ECSmtp::UndefinedSender:
        return "Undefined mail sender";
    case ECSmtp::UndefinedSubject:
        return "Undefined message subject";
    case ECSmtp::NoRecipient:
        return "Undefined at least one reciepent";
    case ECSmtp::UndefinedLogin:
        return "Undefined user login";
    case ECSmtp::UndefinedPassword:
        return "Undefined user password";
    case ECSmtp::UndefinedRecipientMail:
        return "Undefined recipent mail";
    case ECSmtp::MailFromRefused:
        return "Server returned error after sending MAIL FROM";
    case ECSmtp::EhloRefused:
        return "Server returned error after sending EHLO";
    case ECSmtp::AuthLoginRefused:
        return "Server returned error after sending AUTH LOGIN";
    case ECSmtp::DataRefused:
        return "Server returned error after sending DATA";
    case ECSmtp::QuitRefused:
        return "Server returned error after sending QUIT";
    case ECSmtp::RcptToRefused:
        return "Server returned error after sending RCPT TO";
    case ECSmtp::MessageBodyRefused:
        return "Error in message body";
    case ECSmtp::ConnectionClosed:
        return "Server has closed the connection";
    case ECSmtp::ServerNotReady:
        return "Server is not ready";
    case ECSmtp::ServerNotResponding:
        return "Server not responding";
    case ECSmtp::FileNotFound:
        return "File not exist";
    case ECSmtp::MessageTooBig:
        return "Message is too big";
    case ECSmtp::BadLoginOrPassword:
        return "Bad login or password";
    case ECSmtp::UnexpectedResponse:
        return "Undefined xyz SMTP response";
    case ECSmtp::LackOfMemory:
        return "Lack of memory";
    case ECSmtp::ClockFailed:
        return "time() error";
    case ECSmtp::RecvBufMissing:
        return "RecvBuf is empty";
    case ECSmtp::SendBufMissing:
        return "SendBuf is empty";
    case ECSmtp::LineOutOfRange:
        return "Specified line number is out of message size";
    default:
        // 109 and 403 have no text of their own either.
        return "Undefined error id";
    }
}

} // namespace

// Copies the literal into a new string; for example, code 102 gives "Function send() failed".
std::string ECSmtp::ErrorText() const
{
    return textFor(m_code);
}

// The noexcept promise holds because the lookup only picks a literal and allocates nothing.
const char *ECSmtp::what() const noexcept
{
    return textFor(m_code);
}
