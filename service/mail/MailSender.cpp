/*
 * Turns an AlertMail into one SMTP session through CSmtp. The address fields are split into
 * recipients by addresses(), which cuts at commas and semicolons outside quotes and angle brackets
 * and hands each piece to addPiece to split into name and address. send() configures the server,
 * login, sender, recipients, subject and body lines, then sends; each failure comes back as the
 * returned text, never as an exception.
 */
#include "MailSender.h"

#include <exception>

// Used when the From field's first address carries no name.
const char MailSender::DefaultSenderName[] = "Orvane Velmo";

namespace {

const char Blanks[] = " \t";

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string::npos)
        return std::string();
    // Only blanks and tabs are trimmed; a text of nothing else becomes empty.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// "Name <address>" or "\"Name\" <address>". Anything after the closing bracket makes the
// whole piece the address, which the client then refuses rather than guessing.
void addPiece(const std::string &piece, std::vector<CSmtp::Recipient> *out)
{
    const size_t open = piece.find('<');
    if (open != std::string::npos) {
        const size_t close = piece.find('>', open);
        // The bracket form needs ">" as the last character; e.g. "\"N\" <m>" gives name N and
        // address m.
        if (close != std::string::npos && close + 1 == piece.size()) {
            std::string name = trimmed(piece.substr(0, open));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            // The address is trimmed inside the brackets, so "N < m >" still gives m.
            out->push_back({name, trimmed(piece.substr(open + 1, close - open - 1))});
        } else {
            out->push_back({std::string(), piece});
        }
        return;
    }
    // Bare addresses hold no blanks: blanks separate them.
    size_t at = 0;
    // An empty piece adds nothing; "a b" adds two recipients.
    while ((at = piece.find_first_not_of(Blanks, at)) != std::string::npos) {
        const size_t end = piece.find_first_of(Blanks, at);
        out->push_back({std::string(), piece.substr(at, end - at)});
        at = end;
    }
}

} // namespace

std::vector<CSmtp::Recipient> MailSender::addresses(const std::string &field)
{
    std::vector<CSmtp::Recipient> out;
    std::string piece;
    bool quoted = false;
    bool bracketed = false;
    for (const char c : field) {
        // Quotes inside brackets and brackets inside quotes are taken as plain characters, so
        // "\"X, Y\" <m>; n" splits only at the semicolon.
        if (c == '"' && !bracketed)
            quoted = !quoted;
        else if (c == '<' && !quoted)
            bracketed = true;
        else if (c == '>' && !quoted)
            bracketed = false;
        if ((c == ',' || c == ';') && !quoted && !bracketed) {
            addPiece(trimmed(piece), &out);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it and is added here.
    addPiece(trimmed(piece), &out);
    // An empty address would stop the whole mail; "Name <>" is simply nobody.
    std::vector<CSmtp::Recipient> kept;
    for (CSmtp::Recipient &recipient : out)
        if (!recipient.Mail.empty())
            kept.push_back(std::move(recipient));
    return kept;
}

std::string MailSender::send(const AlertMail &mail, int abortFd) const
{
    const std::string server = trimmed(mail.smtpServer);
    // Without a server nothing is contacted and the reason is returned at once.
    if (server.empty())
        return "no SMTP server is set";
    try {
        CSmtp smtp;
        // Lets the client stop waiting once the mailer's abort pipe is written; -1 means no such
        // pipe.
        smtp.SetAbortFd(abortFd);
        smtp.SetServer(server, m_port);
        // As the support mail does: the login only when the server wants one.
        if (mail.smtpAuthRequired) {
            smtp.SetLogin(mail.smtpUsername);
            smtp.SetPassword(mail.smtpPassword);
        }
        const std::vector<CSmtp::Recipient> from = addresses(mail.from);
        // Only the first address of the From field is used; with none, no sender is set on the
        // client.
        if (!from.empty()) {
            smtp.SetSenderName(from[0].Name.empty() ? std::string(DefaultSenderName)
                                                    : from[0].Name);
            smtp.SetSenderMail(from[0].Mail);
        }
        for (const CSmtp::Recipient &to : addresses(mail.to))
            smtp.AddRecipient(to.Mail, to.Name);
        for (const CSmtp::Recipient &cc : addresses(mail.cc))
            smtp.AddCcRecipient(cc.Mail, cc.Name);
        for (const CSmtp::Recipient &bcc : addresses(mail.bcc))
            smtp.AddBccRecipient(bcc.Mail, bcc.Name);
        smtp.SetSubject(mail.subject);
        // One body line per line of the text; a final line break adds no empty line.
        size_t at = 0;
        while (at < mail.body.size()) {
            const size_t end = mail.body.find('\n', at);
            // Without a line break the rest of the text is taken as the last line.
            smtp.AddMessageLine(mail.body.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        smtp.Send();
        return std::string();
    } catch (const ECSmtp &error) {
        // Both kinds of exception become the returned reason, which the caller writes to its log.
        return error.ErrorText();
    } catch (const std::exception &error) {
        return error.what();
    }
}
