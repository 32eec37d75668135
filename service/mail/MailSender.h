#pragma once

#include "AlertMailer.h"

#include <CSmtp.h>

#include <string>
#include <vector>

// Sends one mail made from the "Notifications" settings (an alert or the test mail) to the
// configured SMTP server through CSmtp. Alert and test mails share this one road, so the
// test mail proves what the alerts will do.
class MailSender
{
public:
    // Port 0: the "mail" service's port, or 25. Tests point it at a server of their own.
    explicit MailSender(unsigned short port = 0) : m_port(port) {}

    // The empty text when the server accepted the mail, else why it did not go out (the
    // client's error text). Blocks for the whole dialogue, which ends at its next wait once
    // abortFd (when not -1) is readable.
    std::string send(const AlertMail &mail, int abortFd = -1) const;
    std::string operator()(const AlertMail &mail, int abortFd) const { return send(mail, abortFd); }

    // The page stores the address fields as typed. They may hold several addresses,
    // separated by commas, semicolons or blanks, each either bare or "Name <address>".
    static std::vector<CSmtp::Recipient> addresses(const std::string &field);

    static const char DefaultSenderName[];

private:
    unsigned short m_port;
};
